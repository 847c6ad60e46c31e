// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "panelcore/src/PortMap.h"

#include <fstream>

#include "panelcore/wire/ComPortOption.h"

namespace panelcore {

namespace {

std::string mapEntryIn(const std::string& folder, int port) {
  return folder + "/" + wire::telnet::mapEntryFileName("COM" + std::to_string(port));
}

// The map entry a file holds (one line), if it holds one.
std::optional<std::string> mapEntryAt(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char c;
  while (text.size() < 256 && in.get(c) && c != '\n' && c != '\r') text.push_back(c);
  if (!wire::telnet::parseMapEntry(text)) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> mapEntryFor(const std::string& folder, int port) {
  return mapEntryAt(mapEntryIn(folder, port));
}

}  // namespace panelcore
