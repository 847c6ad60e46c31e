// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// This process's memory, for soak tests: the live heap as the allocator counts
// it and the resident set as the kernel does.
#pragma once

#include <malloc.h>
#include <unistd.h>

#include <fstream>

namespace platform::testing {

struct Memory {
  double heapBytes = 0;
  double rssBytes = 0;
};

inline Memory memoryNow() {
  Memory m;
  m.heapBytes = static_cast<double>(mallinfo2().uordblks);
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  m.rssBytes = static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
  return m;
}

}  // namespace platform::testing
