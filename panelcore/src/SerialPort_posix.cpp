// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A device line on POSIX: termios in raw mode, poll for the deadlines, flock
// for one user at a time.
#include "panelcore/src/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "libaccess/ControllerFacts.h"

namespace panelcore {

namespace {

// The termios speed of each rate a card speaks.
struct Speed {
  int baud;
  speed_t speed;
};
constexpr Speed kSpeeds[] = {{9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
static_assert(libaccess::coversEachBaudRateOnce(kSpeeds), "a termios speed for each of libaccess::BaudRates");

bool speedFor(int baud, speed_t* speed) {
  for (const Speed& s : kSpeeds)
    if (s.baud == baud) {
      *speed = s.speed;
      return true;
    }
  return false;
}

class DeviceLine final : public SerialPort::Line {
 public:
  explicit DeviceLine(int fd) : fd_(fd) {}
  ~DeviceLine() override { ::close(fd_); }  // also drops the lock

  void discardInput() override {
    ::tcflush(fd_, TCIFLUSH);
    // A pseudo-terminal may still hold bytes after the flush; read them away, but
    // not forever if the other side keeps talking.
    uint8_t scratch[256];
    for (int i = 0; i < 256 && ::read(fd_, scratch, sizeof scratch) > 0; ++i) {
    }
  }

  bool writeAll(const uint8_t* data, std::size_t length, SteadyClock::time_point deadline) override {
    std::size_t done = 0;
    while (done < length) {
      const ssize_t n = ::write(fd_, data + done, length - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
      pollfd p{fd_, POLLOUT, 0};
      const int timeout = millisecondsUntil(deadline);
      if (timeout == 0) return false;
      const int r = ::poll(&p, 1, timeout);
      if (r < 0 && errno != EINTR) return false;
      if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) return false;
    }
    return true;
  }

  SerialPort::ReadResult readSome(uint8_t* buffer, std::size_t capacity, std::size_t* got,
                                  SteadyClock::time_point deadline) override {
    using ReadResult = SerialPort::ReadResult;
    // Raw mode with VMIN = VTIME = 0: a read of a quiet line gives 0 bytes at once. So does a read
    // of a line that has hung up (the other end of a pseudo-terminal closed, a USB adapter pulled),
    // for good, while poll keeps reporting it readable. A read that finds nothing after poll said
    // there was something therefore means the line is gone: the call fails at once instead of
    // spinning through poll and read until its deadline. Bytes that came before the hang-up are
    // still read and returned first.
    bool pollSaidReadable = false;
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, capacity);
      if (n > 0) {
        *got = static_cast<std::size_t>(n);
        return ReadResult::Data;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return ReadResult::Failed;  // EIO and the like
      if (pollSaidReadable) return ReadResult::Failed;
      const int timeout = millisecondsUntil(deadline);
      if (timeout == 0) return ReadResult::Timeout;
      pollfd p{fd_, POLLIN, 0};
      const int r = ::poll(&p, 1, timeout);
      if (r < 0 && errno != EINTR) return ReadResult::Failed;
      if (r > 0 && (p.revents & POLLNVAL)) return ReadResult::Failed;
      pollSaidReadable = r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<SerialPort::Line> openDeviceLine(const std::string& device, int baud) {
  speed_t speed;
  if (!speedFor(baud, &speed)) return nullptr;
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // One user of a line at a time, like a COM port: a second open of the same device fails.
  termios tio{};
  if (!::isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::tcgetattr(fd, &tio) != 0) {
    ::close(fd);
    return nullptr;
  }
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 || ::tcsetattr(fd, TCSANOW, &tio) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<DeviceLine>(fd);
}

}  // namespace panelcore
