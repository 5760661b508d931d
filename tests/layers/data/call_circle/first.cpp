/*
 * With x at 0 the circle ends, giving -6 + 1 = -5.
 */
#include "calls.h"
int first(int x) { return second(x) + 1; }
