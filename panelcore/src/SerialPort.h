// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A serial line in raw mode, 8N1, no flow control: a device of the system
// (POSIX termios in SerialPort_posix.cpp, the Win32 comm calls in
// SerialPort_windows.cpp; CMake builds the one for the target), or a line of
// the card simulator reached over Telnet with the COM port option (RFC 2217,
// ComPortClient.cpp), which carries the line's rate as a device does.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace panelcore {

using SteadyClock = std::chrono::steady_clock;

class SerialPort {
 public:
  SerialPort() = default;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  ~SerialPort();

  static bool isSupportedBaud(int baud);

  // Opens and configures the line. `device` is a device path, or a map entry
  // "rfc2217://127.0.0.1:PORT#SIGNATURE" (see PortMap.h). Fails when the
  // device cannot be opened, is not a terminal, is locked by another open, or
  // the rate is not one of libaccess::BaudRates; for a map
  // entry, when nothing listens there, the listener is not the line that
  // published the entry, or the line is in use.
  bool open(const std::string& device, int baud);
  void close();
  bool isOpen() const { return line_ != nullptr; }

  // Drops whatever the line has delivered and nobody has read yet.
  void discardInput();
  // Writes every byte, waiting for the line as needed but not past the deadline.
  bool writeAll(const uint8_t* data, std::size_t length, SteadyClock::time_point deadline);

  enum class ReadResult { Data, Timeout, Failed };
  // Waits up to the deadline for bytes and reads what is there (at most capacity).
  ReadResult readSome(uint8_t* buffer, std::size_t capacity, std::size_t* got, SteadyClock::time_point deadline);

  // One open line of either kind.
  class Line {
   public:
    virtual ~Line() = default;
    virtual void discardInput() = 0;
    virtual bool writeAll(const uint8_t* data, std::size_t length, SteadyClock::time_point deadline) = 0;
    virtual ReadResult readSome(uint8_t* buffer, std::size_t capacity, std::size_t* got,
                                SteadyClock::time_point deadline) = 0;
  };

 private:
  std::unique_ptr<Line> line_;
};

// A device of this system at `baud` (a supported rate), or nothing.
std::unique_ptr<SerialPort::Line> openDeviceLine(const std::string& device, int baud);
// The simulator's line that the map entry `entry` names, set to `baud`, or nothing.
std::unique_ptr<SerialPort::Line> openComPortLine(const std::string& entry, int baud);

// Milliseconds left until the deadline, rounded up, at most a minute: the
// wait of one poll() or one timed ReadFile/WriteFile.
int millisecondsUntil(SteadyClock::time_point deadline);

}  // namespace panelcore
