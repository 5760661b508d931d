#pragma once
#include <string>
#include "form_bank.h"
#include "patch_record.h"

// A readable text form of a patch record, one setting per line:
//
//   program  Soft Keys            the program name
//   form     Tine                 a form preset by name or number: its
//                                 components, name and number
//   volume   B 0.4                one component's volume, -1..1
//   component C 1 2 0.5 1 0 0 0 0 0 0   kind repeat volume shape[0..6]
//   mode 2, range 0.12, alias 100, amp.attack 5, lpf 8000, ...
//
// Everything after " #" is a comment. Settings not given keep the values of
// the default sound. Units are those of the record: percent for levels,
// milliseconds for times, Hz for cut-offs and the chorus rate, 0..0.5 for
// the range and 0..2 for the chorus depth.

// A valid record holding the instrument's default sound.
PatchRecord defaultPatchRecord();

// Reads text over `record`. `forms` (may be null) resolves "form" lines.
// On failure returns false with a message naming the line.
bool parsePatchText(const std::string& text, const FormBank* forms, PatchRecord& record, std::string& error);

// Writes every setting of the record in the same form, so that reading the
// text back gives the same settings; header problems appear as comments.
std::string formatPatchText(const PatchRecord& record);
