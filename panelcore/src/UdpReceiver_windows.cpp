// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The receiver on Windows: Winsock, with an event for datagrams and one for wake().
#include "panelcore/src/UdpReceiver.h"

#include "panelcore/src/Winsock.h"

namespace panelcore {

bool UdpReceiver::open(int port, int bufferBytes) {
  close();
  if (port < 1 || port > 65535 || !winsockReady()) return false;
  fd_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (fd_ == INVALID_SOCKET) return false;
  // Exclusive use of the port: without it Winsock lets this socket share a
  // port that another socket holds on one address.
  const BOOL on = TRUE;
  ::setsockopt(fd_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bufferBytes), sizeof bufferBytes);
  int len = sizeof granted_;
  ::getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&granted_), &len);

  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  readable_ = WSACreateEvent();
  woken_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);  // stays set once woken
  // WSAEventSelect also makes the socket non-blocking.
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || readable_ == WSA_INVALID_EVENT ||
      !woken_ || WSAEventSelect(fd_, readable_, FD_READ) != 0) {
    close();
    return false;
  }
  return true;
}

void UdpReceiver::close() {
  if (fd_ != INVALID_SOCKET) {
    ::closesocket(fd_);
    fd_ = INVALID_SOCKET;
  }
  if (readable_ && readable_ != WSA_INVALID_EVENT) WSACloseEvent(readable_);
  readable_ = nullptr;
  if (woken_) CloseHandle(woken_);
  woken_ = nullptr;
  granted_ = 0;
}

UdpReceiver::Wait UdpReceiver::wait(int timeoutMs) {
  if (fd_ == INVALID_SOCKET) return Wait::Failed;
  HANDLE events[2] = {woken_, readable_};
  const DWORD r = WSAWaitForMultipleEvents(2, events, FALSE, static_cast<DWORD>(timeoutMs < 0 ? 0 : timeoutMs), FALSE);
  if (r == WSA_WAIT_EVENT_0) return Wait::Woken;
  if (r == WSA_WAIT_EVENT_0 + 1) {
    WSAResetEvent(readable_);  // receive() takes what is there; the next datagram sets it again
    return Wait::Readable;
  }
  if (r == WSA_WAIT_TIMEOUT) return Wait::Idle;
  return Wait::Failed;
}

void UdpReceiver::wake() {
  if (woken_) SetEvent(woken_);
}

int UdpReceiver::receive(Datagram* out) {
  if (fd_ == INVALID_SOCKET) return 0;
  int got = 0;
  for (int attempt = 0; got < kBatch && attempt < 2 * kBatch; ++attempt) {
    sockaddr_in from{};
    int fromLen = sizeof from;
    const int n = ::recvfrom(fd_, reinterpret_cast<char*>(out[got].bytes), static_cast<int>(kMaxDatagram), 0,
                             reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n >= 0) {
      out[got].length = static_cast<std::size_t>(n);
    } else {
      const int error = WSAGetLastError();
      if (error == WSAEMSGSIZE) {
        out[got].length = kMaxDatagram + 1;  // longer than any datagram of ours: truncated
      } else if (error == WSAECONNRESET) {
        continue;  // an ICMP report about an earlier datagram, not a datagram
      } else {
        break;  // WSAEWOULDBLOCK: nothing more waiting
      }
    }
    takeSource(from, out[got]);
    ++got;
  }
  return got;
}

}  // namespace panelcore
