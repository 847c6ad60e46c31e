// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "panelcore/src/SerialPort.h"

#include "libaccess/ControllerFacts.h"

namespace panelcore {

int millisecondsUntil(SteadyClock::time_point deadline) {
  const auto left = deadline - SteadyClock::now();
  if (left <= SteadyClock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 60'000 ? 60'000 : static_cast<int>(ms);
}

SerialPort::~SerialPort() { close(); }

bool SerialPort::isSupportedBaud(int baud) { return libaccess::isBaudRate(baud); }

bool SerialPort::open(const std::string& device, int baud) {
  close();
  if (!isSupportedBaud(baud)) return false;
  const std::string scheme = "rfc2217://";
  line_ = device.compare(0, scheme.size(), scheme) == 0 ? openComPortLine(device, baud) : openDeviceLine(device, baud);
  if (line_) line_->discardInput();
  return line_ != nullptr;
}

void SerialPort::close() { line_.reset(); }

void SerialPort::discardInput() {
  if (line_) line_->discardInput();
}

bool SerialPort::writeAll(const uint8_t* data, std::size_t length, SteadyClock::time_point deadline) {
  return line_ && line_->writeAll(data, length, deadline);
}

SerialPort::ReadResult SerialPort::readSome(uint8_t* buffer, std::size_t capacity, std::size_t* got,
                                            SteadyClock::time_point deadline) {
  *got = 0;
  if (!line_) return ReadResult::Failed;
  return line_->readSome(buffer, capacity, got, deadline);
}

}  // namespace panelcore
