#pragma once
// Three files that call each other in a circle; the last call runs through
// an inline function of this header, which counts as a call of its includer.
int first(int x);
int second(int x);
int third(int x);
int outside(int x);
inline int throughHeader(int x) { return x > 0 ? first(x - 1) : 0; }
