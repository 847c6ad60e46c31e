// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ClockTextfile.h"

#include <windows.h>

#include <cstdio>

namespace kt5200 {

bool replaceTextFile(const std::string& file, const std::string& text, std::string& error) {
  const std::string temporary = file + ".tmp";  // node_exporter reads only *.prom
  FILE* out = std::fopen(temporary.c_str(), "wb");
  const bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
  if (out) std::fclose(out);
  if (!written || !MoveFileExA(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = "cannot write " + file + " (Windows error " + std::to_string(GetLastError()) + ")";
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace kt5200
