// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Prints platform::adapterList() one adapter a line: "name type address mask".
// Tests run it inside a namespace of their own to see that namespace's
// interfaces as the Linux source reports them.
#include <cstdio>

#include "platform/core/AdapterList.h"

int main() {
  const platform::AdapterListResult list = platform::adapterList();
  if (!list.ok) {
    std::puts("unreadable");
    return 1;
  }
  for (const platform::Adapter& a : list.adapters)
    std::printf("%s %d %s %s\n", a.name.c_str(), a.type, a.addresses.front().address.c_str(),
                a.addresses.front().mask.c_str());
  return 0;
}
