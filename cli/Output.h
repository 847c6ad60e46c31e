// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// How kt5200 writes: results on stdout, one-line reasons on stderr, both UTF-8
// (on Windows, main_windows.cpp sets a console to UTF-8 for the run).
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

namespace kt5200 {

// True when the stream is a terminal.
bool isTerminal(std::FILE* stream);

// A write to stdout failed (a full disk, a reader that has gone while SIGPIPE
// is ignored): the command ends with status 1 and this reason on stderr.
class OutputFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One line on stdout, flushed (scripts and pipes see it at once). Throws
// OutputFailed when the line could not be written.
void printLine(const std::string& line);

// The text with everything a terminal would act on written as an escape, as
// `ls -b` does: \a \b \t \n \v \f \r \e, \xHH for the other C0 controls, DEL
// and bytes that are not UTF-8, \uHHHH for the C1 controls and the invisible
// Unicode format characters (bidirectional overrides, zero-width characters,
// line and paragraph separators), and with `backslashes` a backslash as "\\",
// so that every escape reads one way. Printable characters, East Asian ones
// included, stay as they are.
enum class Backslashes { Kept, Escaped };
std::string printableText(const std::string& utf8, Backslashes backslashes);

// "kt5200 COMMAND: reason" on stderr, the reason made printable (one line,
// whatever names it carries; backslashes kept, as Windows paths have them);
// returns `status`.
int fail(const char* command, const std::string& reason, int status);

}  // namespace kt5200
