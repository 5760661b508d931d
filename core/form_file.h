#pragma once
#include <cstddef>
#include "form_bank.h"

// Form files are text of a few kilobytes; bytes beyond this bound are never
// read.
constexpr size_t kMaxFormFileBytes = 4 * 1024 * 1024;

// Reads form-file text over the bank, as readFormFile does for a named file.
void readFormText(FormBank& bank, const char* text, size_t length);
