// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// kt5200's entry on Windows. The command line is taken as the system holds
// it, in UTF-16 (wmain), and handed on as UTF-8, so a folder such as
// C:\RD6400.log\新建文件夹 arrives whole whatever the system's ANSI code page
// is. Everything kt5200 writes is UTF-8, to files and pipes as to a console:
// a console gets its output code page set to UTF-8 for the run and set back
// to its own at exit, so the batch file or shell that started kt5200 reads
// on in the code page it had.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/Kt5200.h"
#include "cli/Output.h"

namespace {

// The console's output code page before kt5200 changed it; 0: not changed.
// Console events are handled on a thread of their own, hence atomic.
std::atomic<UINT> savedOutputCodePage{0};

void restoreConsole() {
  const UINT saved = savedOutputCodePage.exchange(0);
  if (saved != 0) SetConsoleOutputCP(saved);
}

// Ends that do not come back through wmain: Ctrl+Break, the console window
// closed, log-off, shut-down. Ctrl+C is kt5200's own stop request: the
// subcommand ends normally and wmain restores the code page after its last
// line.
BOOL WINAPI onConsoleEnd(DWORD event) {
  if (event != CTRL_C_EVENT) restoreConsole();
  return FALSE;  // the next handler (or the system's) goes on as before
}

bool isConsole(std::FILE* stream) {
  DWORD mode = 0;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void useUtf8Console() {
  const UINT current = GetConsoleOutputCP();  // 0: no console
  if (current == 0) return;
  if (current != CP_UTF8) {
    if (!SetConsoleOutputCP(CP_UTF8)) return;
    savedOutputCodePage = current;
    std::atexit(restoreConsole);
    SetConsoleCtrlHandler(onConsoleEnd, TRUE);
  }
  // The bytes must reach the console as they are, whole characters at a
  // time: in text mode the C runtime passes console output through its own
  // locale's conversion (Wine's decodes each byte as Latin-1), and an
  // unbuffered stream is written a byte at a time, which splits UTF-8
  // sequences. So a console stream is binary (the console itself starts a
  // new line at a line feed) and buffered; Output and Progress flush it after
  // each line.
  for (std::FILE* stream : {stdout, stderr}) {
    if (!isConsole(stream)) continue;
    _setmode(_fileno(stream), _O_BINARY);
    std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
  }
}

// `text` as UTF-8; false when it is not valid UTF-16 (a lone surrogate, which
// a file name on Windows may hold but no UTF-8 text can carry).
bool toUtf8(const wchar_t* text, std::string& out) {
  const int length = static_cast<int>(wcslen(text));
  out.clear();
  if (length == 0) return true;
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return false;
  out.resize(static_cast<size_t>(size));
  return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, out.data(), size, nullptr, nullptr) == size;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  useUtf8Console();
  std::vector<std::string> arguments(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    if (!toUtf8(argv[i], arguments[static_cast<size_t>(i)])) {
      const int status = kt5200::fail(
          "", "argument " + std::to_string(i) + " is not valid Unicode text; nothing was done", kt5200::kBadArguments);
      restoreConsole();
      return status;
    }
  }
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  const int status = kt5200::run(argc, pointers.data());
  restoreConsole();
  return status;
}
