// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "panelcore/tests/TestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace panelcore::testing {

Sender::Sender(int port) : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
  if (fd_ < 0) throw std::runtime_error("socket");
  sockaddr_in self{};
  self.sin_family = AF_INET;
  self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0) {
    ::close(fd_);
    throw std::runtime_error("bind");
  }
  socklen_t len = sizeof self;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&self), &len);
  ownPort_ = ntohs(self.sin_port);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only
  to.sin_port = htons(static_cast<uint16_t>(port));
  to_.assign(reinterpret_cast<const uint8_t*>(&to), reinterpret_cast<const uint8_t*>(&to) + sizeof to);
}

Sender::~Sender() { ::close(fd_); }

bool Sender::send(const std::vector<uint8_t>& datagram) const {
  return ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(to_.data()),
                  static_cast<socklen_t>(to_.size())) == static_cast<ssize_t>(datagram.size());
}

PtyPeer::PtyPeer(const std::string& portsFolder, int port) {
  char name[256] = {};
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  slavePath_ = name;
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Raw from the start, so nothing the library writes before it configures the line is changed.
  termios tio{};
  ::tcgetattr(slave_, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(slave_, TCSANOW, &tio);
  const std::string link = portsFolder + "/COM" + std::to_string(port);
  std::filesystem::remove(link);
  std::filesystem::create_symlink(slavePath_, link);
  thread_ = std::thread(&PtyPeer::run, this);
}

PtyPeer::~PtyPeer() {
  stop_ = true;
  thread_.join();
  ::close(master_);
  ::close(slave_);
}

void PtyPeer::setResponder(Responder responder) {
  std::lock_guard<std::mutex> lock(mutex_);
  responder_ = std::move(responder);
}

std::vector<wire::Frame> PtyPeer::received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::size_t PtyPeer::receivedBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return receivedBytes_;
}

bool PtyPeer::waitForFrames(std::size_t n, std::chrono::milliseconds deadline) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, deadline, [&] { return received_.size() >= n; });
}

std::vector<uint8_t> PtyPeer::answer(const wire::Frame& request, std::vector<uint8_t> payload) {
  wire::Frame f;
  f.address = request.address;
  f.command = static_cast<uint8_t>(request.command | wire::kAnswerBit);
  f.sequence = request.sequence;
  f.payload = std::move(payload);
  return wire::encodeFrame(f);
}

std::vector<uint8_t> PtyPeer::nak(const wire::Frame& request, uint8_t reason) {
  wire::Frame f;
  f.address = request.address;
  f.command = wire::kNak;
  f.sequence = request.sequence;
  f.payload = {reason};
  return wire::encodeFrame(f);
}

void PtyPeer::run() {
  wire::FrameDecoder decoder;
  uint8_t buffer[4096];
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    decoder.feed(buffer, static_cast<std::size_t>(n));
    std::vector<std::vector<uint8_t>> replies;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      receivedBytes_ += static_cast<std::size_t>(n);
    }
    while (auto frame = decoder.next()) {
      Responder responder;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(*frame);
        responder = responder_;
      }
      changed_.notify_all();
      if (responder) {
        for (auto& r : responder(*frame)) {
          std::size_t done = 0;
          while (done < r.size()) {
            const ssize_t w = ::write(master_, r.data() + done, r.size() - done);
            if (w > 0) {
              done += static_cast<std::size_t>(w);
            } else {
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
    }
  }
}

}  // namespace panelcore::testing
