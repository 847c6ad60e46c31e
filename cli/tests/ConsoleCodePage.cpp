// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Prints the output code page of the console it runs in: what kt5200.exe left
// behind there, for kt5200-win-console.sh (cmd's chcp tells the input code page).
#include <windows.h>

#include <cstdio>

int main() {
  std::printf("console output code page: %u\n", GetConsoleOutputCP());
  return 0;
}
