// A serial line in raw mode, 8N1, no flow control. POSIX termios underneath;
// the Windows build puts the Win32 comm calls behind the same class.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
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

  // Opens and configures the device. Fails when the device cannot be opened,
  // is not a terminal, is locked by another open, or the rate is not one of
  // 9600, 19200, 38400, 57600 or 115200.
  bool open(const std::string& device, int baud);
  void close();
#ifdef _WIN32
  bool isOpen() const { return handle_ != nullptr; }
#else
  bool isOpen() const { return fd_ >= 0; }
#endif

  // Drops whatever the line has delivered and nobody has read yet.
  void discardInput();
  // Writes every byte, waiting for the line as needed but not past the deadline.
  bool writeAll(const uint8_t* data, std::size_t length, SteadyClock::time_point deadline);

  enum class ReadResult { Data, Timeout, Failed };
  // Waits up to the deadline for bytes and reads what is there (at most capacity).
  ReadResult readSome(uint8_t* buffer, std::size_t capacity, std::size_t* got, SteadyClock::time_point deadline);

 private:
#ifdef _WIN32
  void* handle_ = nullptr;  // HANDLE of the COM port
#else
  int fd_ = -1;
#endif
};

}  // namespace panelcore
