// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cardsim/testing/RawPort.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "libaccess/ControllerFacts.h"

namespace cardsim::testing {

namespace {

// The termios speed of each rate a card speaks.
struct Speed {
  uint32_t baud;
  speed_t speed;
};
constexpr Speed kSpeeds[] = {{9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
static_assert(libaccess::coversEachBaudRateOnce(kSpeeds), "a termios speed for each of libaccess::BaudRates");

speed_t speedOf(uint32_t baud) {
  for (const Speed& s : kSpeeds)
    if (s.baud == baud) return s.speed;
  throw std::runtime_error("unsupported baud " + std::to_string(baud));
}

}  // namespace

RawPort::RawPort(const std::string& path, uint32_t baud) {
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  setBaud(baud);
  tcflush(fd_, TCIOFLUSH);
}

RawPort::~RawPort() {
  if (fd_ >= 0) close(fd_);
}

void RawPort::setBaud(uint32_t baud) {
  termios t{};
  tcgetattr(fd_, &t);
  cfmakeraw(&t);
  cfsetispeed(&t, speedOf(baud));
  cfsetospeed(&t, speedOf(baud));
  if (tcsetattr(fd_, TCSANOW, &t) != 0) throw std::runtime_error(std::string("tcsetattr: ") + std::strerror(errno));
}

panelcore::wire::Frame RawPort::request(uint8_t address, uint8_t command, std::vector<uint8_t> payload) {
  panelcore::wire::Frame f;
  f.address = address;
  f.command = command;
  f.sequence = ++sequence_;
  f.payload = std::move(payload);
  return f;
}

void RawPort::send(const panelcore::wire::Frame& frame) { sendBytes(panelcore::wire::encodeFrame(frame)); }

void RawPort::sendBytes(const std::vector<uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      throw std::runtime_error(std::string("write: ") + std::strerror(errno));
    } else {
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, 100);
    }
  }
}

std::optional<panelcore::wire::Frame> RawPort::receive(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto frame = decoder_.next()) return frame;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    uint8_t buffer[4096];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) decoder_.feed(buffer, static_cast<std::size_t>(n));
  }
}

std::vector<uint8_t> RawPort::collect(std::chrono::milliseconds window) {
  std::vector<uint8_t> bytes;
  const auto deadline = std::chrono::steady_clock::now() + window;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return bytes;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    uint8_t buffer[4096];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  }
}

}  // namespace cardsim::testing
