// How kt5200 writes: results on stdout, one-line reasons on stderr, both UTF-8
// (on Windows, main_windows.cpp sets a console to UTF-8 for the run).
#pragma once

#include <cstdio>
#include <string>

namespace kt5200 {

// True when the stream is a terminal.
bool isTerminal(std::FILE* stream);

// One line on stdout, flushed (scripts and pipes see it at once).
void printLine(const std::string& line);

// "kt5200 COMMAND: reason" on stderr; returns `status`.
int fail(const char* command, const std::string& reason, int status);

}  // namespace kt5200
