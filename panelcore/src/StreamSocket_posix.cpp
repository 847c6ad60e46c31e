// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The stream socket's calls on POSIX: BSD sockets, poll.
#include "panelcore/src/StreamSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace panelcore::stream {

Socket openSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
void closeSocket(Socket s) { ::close(s); }
bool wouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS || errno == EINTR; }
bool setNonBlocking(Socket s) {
  const int flags = ::fcntl(s, F_GETFL);
  return flags >= 0 && ::fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}
long sendSome(Socket s, const uint8_t* data, std::size_t length) {
  // No SIGPIPE into the host program when the simulator has gone.
  return static_cast<long>(::send(s, data, length, MSG_NOSIGNAL));
}
long receiveSome(Socket s, uint8_t* buffer, std::size_t capacity) {
  return static_cast<long>(::recv(s, buffer, capacity, 0));
}
int waitOn(Socket s, bool write, int timeoutMs) {
  pollfd p{s, static_cast<short>(write ? POLLOUT : POLLIN), 0};
  const int r = ::poll(&p, 1, timeoutMs);
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r > 0 && (p.revents & POLLNVAL)) return -1;
  return r > 0 ? 1 : 0;
}
bool connectFailed(Socket s) {
  int error = 0;
  socklen_t length = sizeof error;
  return ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0;
}

}  // namespace panelcore::stream
