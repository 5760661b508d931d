#include "calls.h"
// Calls into the circle without being part of it.
int outside(int x) { return first(x) + second(x); }
