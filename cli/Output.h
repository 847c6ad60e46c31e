// How kt5200 writes: results on stdout, one-line reasons on stderr, both UTF-8.
#pragma once

#include <cstdio>
#include <string>

namespace kt5200 {

// Sets up the console (UTF-8 output on Windows); once, at start.
void prepareConsole();

// True when the stream is a terminal.
bool isTerminal(std::FILE* stream);

// One line on stdout, flushed (scripts and pipes see it at once).
void printLine(const std::string& line);

// "kt5200 COMMAND: reason" on stderr; returns `status`.
int fail(const char* command, const std::string& reason, int status);

}  // namespace kt5200
