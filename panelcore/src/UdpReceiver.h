// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A UDP socket bound to a port on every local address that receives datagrams
// in batches, and that another thread can wake. BSD sockets, poll() and a
// self-pipe on POSIX (UdpReceiver_posix.cpp); Winsock and events behind the same
// class on Windows (UdpReceiver_windows.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

struct sockaddr_in;

namespace panelcore {

class UdpReceiver {
 public:
  static constexpr std::size_t kMaxDatagram = 64;  // longer datagrams arrive flagged as truncated
  static constexpr int kBatch = 64;

  struct Datagram {
    uint8_t bytes[kMaxDatagram];
    std::size_t length = 0;    // kMaxDatagram + 1 for a truncated datagram
    uint8_t sourceIp[4] = {};  // first octet first
    uint16_t sourcePort = 0;
  };

  UdpReceiver() = default;
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;
  ~UdpReceiver();

  // Binds 0.0.0.0:port without address reuse, so a port that another socket
  // holds fails. Asks for a receive buffer of bufferBytes.
  bool open(int port, int bufferBytes);
  void close();
  // What the system reports for the receive buffer after open().
  int grantedBufferBytes() const { return granted_; }

  enum class Wait { Readable, Woken, Idle, Failed };
  // Waits up to timeoutMs for a datagram or a wake().
  Wait wait(int timeoutMs);
  // Takes up to kBatch waiting datagrams without blocking; the number taken.
  int receive(Datagram* out);
  // Makes a wait() in another thread return Woken, now or at its next call.
  void wake();

 private:
  // The sender's address and port, from what the system filled in.
  static void takeSource(const sockaddr_in& from, Datagram& d);

#ifdef _WIN32
  std::uintptr_t fd_ = ~std::uintptr_t{0};  // a SOCKET; INVALID_SOCKET when closed
  void* readable_ = nullptr;                // event set by the socket's FD_READ
  void* woken_ = nullptr;                   // event set by wake()
#else
  int fd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
#endif
  int granted_ = 0;
};

}  // namespace panelcore
