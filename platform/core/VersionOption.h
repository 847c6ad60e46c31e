// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// `--version` of the desktop programs: each main asks before it makes its
// application object, so the answer needs no display and shows no window.
#pragma once

namespace platform {

// True when an argument after the program name is exactly "--version".
bool versionRequested(int argc, char** argv);

// Writes text to standard output and returns the exit status (0, or 1 when
// the text could not be written). A Windows GUI program has no console of its
// own: when its standard output leads nowhere, the text goes to the console of
// the program that started it, if that has one.
int printVersion(const char* text);

// What printVersion does before it writes: on Windows, a GUI program whose
// standard output leads nowhere takes its parent's console for it; false when
// that console cannot be opened. On POSIX nothing, true.
bool reachStandardOutput();

}  // namespace platform
