#pragma once
#include <cstdio>
#include "patch/form_bank.h"

// Reads form-file lines from an open stream into the bank, as readFormFile
// does for a named file. The stream stays open.
void readFormLines(FormBank& bank, std::FILE* stream);
