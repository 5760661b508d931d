#pragma once
// The few operating-system services the host needs, each with a POSIX and a
// Windows implementation, so the rest of the tool is plain C++.
#include <cstdint>
#include <string>

// A shared library opened by path. Closing is explicit: the host decides when
// no instance of the module is left.
struct LoadedLibrary {
    void* handle = nullptr;

    bool open(const std::string& path, std::string& error);
    // Address of an exported symbol, or null.
    void* symbol(const char* name) const;
    void close();
};

// Absolute, normalised form of path; empty when the file does not exist.
std::string absolutePath(const std::string& path);

// True when the stream (1 = stdout, 2 = stderr) is an interactive terminal.
bool isTerminal(int stream);

// CPU time the calling thread has used, in nanoseconds.
int64_t threadCpuNanoseconds();
