// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The stream socket's calls on Windows: Winsock, WSAPoll.
#include "panelcore/src/StreamSocket.h"

namespace panelcore::stream {

Socket openSocket() {
  if (!winsockReady()) return kNoSocket;
  return ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
}
void closeSocket(Socket s) { ::closesocket(s); }
bool wouldBlock() {
  const int e = WSAGetLastError();
  return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS;
}
bool setNonBlocking(Socket s) {
  u_long on = 1;
  return ::ioctlsocket(s, FIONBIO, &on) == 0;
}
long sendSome(Socket s, const uint8_t* data, std::size_t length) {
  return ::send(s, reinterpret_cast<const char*>(data), static_cast<int>(length), 0);
}
long receiveSome(Socket s, uint8_t* buffer, std::size_t capacity) {
  return ::recv(s, reinterpret_cast<char*>(buffer), static_cast<int>(capacity), 0);
}
int waitOn(Socket s, bool write, int timeoutMs) {
  WSAPOLLFD p{};
  p.fd = s;
  p.events = write ? POLLWRNORM : POLLRDNORM;
  const int r = ::WSAPoll(&p, 1, timeoutMs);
  if (r < 0) return -1;
  if (r > 0 && (p.revents & POLLNVAL)) return -1;
  return r > 0 ? 1 : 0;
}
bool connectFailed(Socket s) {
  int error = 0;
  int length = sizeof error;
  return ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0 || error != 0;
}

}  // namespace panelcore::stream
