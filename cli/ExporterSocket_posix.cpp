// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ExporterSocket.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kt5200::sockets {

void startSockets() {}
void stopSockets() {}
int pollSockets(PollEntry* entries, std::size_t count, int timeoutMs) {
  return ::poll(entries, static_cast<nfds_t>(count), timeoutMs);
}
void closeSocket(Socket s) { ::close(s); }
bool setNonBlocking(Socket s) {
  const int flags = ::fcntl(s, F_GETFL, 0);
  return flags >= 0 && ::fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0 && ::fcntl(s, F_SETFD, FD_CLOEXEC) == 0;
}
bool wouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }
std::string lastSocketError() { return std::strerror(errno); }
void setPortUse(Socket s) {
  int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

}  // namespace kt5200::sockets
