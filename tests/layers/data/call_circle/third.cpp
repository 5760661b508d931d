/*
 * Closes the circle while x is positive; x = 0 gives -3.
 */
#include "calls.h"
int third(int x) { return throughHeader(x) - 3; }
