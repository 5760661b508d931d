/*
 * Doubles after third has returned: x = 0 gives -3 * 2 = -6.
 */
#include "calls.h"
int second(int x) { return third(x) * 2; }
