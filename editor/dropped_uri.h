#pragma once
#include <cstddef>

// A drag-and-drop offer of text/uri-list (lines of URIs, CR LF between them,
// comment lines starting with '#'). True when it names exactly one local
// file: a file: URI without a host, with "localhost" or with hostName, whose
// percent-decoded path is absolute and fits capacity with its NUL. Anything
// else (two URIs, another scheme, a foreign host, a bad escape, an encoded
// NUL, a query or fragment) is refused.
bool singleLocalFile(const char* list, size_t length, const char* hostName, char* path, size_t capacity);
