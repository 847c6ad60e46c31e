// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The receiver on POSIX: BSD sockets, poll() and a self-pipe; recvmmsg() on Linux.
#include "panelcore/src/UdpReceiver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace panelcore {

namespace {

void closeFd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

}  // namespace

bool UdpReceiver::open(int port, int bufferBytes) {
  close();
  if (port < 1 || port > 65535) return false;
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return false;
    // SO_RCVBUFFORCE passes net.core.rmem_max where the process may do so; else
    // the kernel caps SO_RCVBUF at that limit.
#ifdef SO_RCVBUFFORCE
  if (::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &bufferBytes, sizeof bufferBytes) != 0)
#endif
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
  socklen_t len = sizeof granted_;
  ::getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &granted_, &len);

  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  int pipeFds[2];
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::pipe(pipeFds) != 0) {
    close();
    return false;
  }
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];
  for (int p : pipeFds) {
    ::fcntl(p, F_SETFD, FD_CLOEXEC);
    ::fcntl(p, F_SETFL, O_NONBLOCK);
  }
  return true;
}

void UdpReceiver::close() {
  closeFd(fd_);
  closeFd(wakeRead_);
  closeFd(wakeWrite_);
  granted_ = 0;
}

UdpReceiver::Wait UdpReceiver::wait(int timeoutMs) {
  if (fd_ < 0) return Wait::Failed;
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  const int r = ::poll(fds, 2, timeoutMs);
  if (r < 0) return errno == EINTR ? Wait::Idle : Wait::Failed;
  if (fds[1].revents != 0) return Wait::Woken;
  if (r > 0 && (fds[0].revents & POLLIN)) return Wait::Readable;
  return Wait::Idle;
}

void UdpReceiver::wake() {
  const uint8_t byte = 1;
  while (wakeWrite_ >= 0 && ::write(wakeWrite_, &byte, 1) < 0 && errno == EINTR) {
  }
}

int UdpReceiver::receive(Datagram* out) {
  if (fd_ < 0) return 0;
  sockaddr_in sources[kBatch];
#ifdef __linux__
  mmsghdr messages[kBatch];
  iovec iovs[kBatch];
  for (int i = 0; i < kBatch; ++i) {
    iovs[i] = {out[i].bytes, kMaxDatagram};
    messages[i] = {};
    messages[i].msg_hdr.msg_iov = &iovs[i];
    messages[i].msg_hdr.msg_iovlen = 1;
    messages[i].msg_hdr.msg_name = &sources[i];
    messages[i].msg_hdr.msg_namelen = sizeof sources[i];
  }
  const int got = ::recvmmsg(fd_, messages, kBatch, MSG_DONTWAIT, nullptr);
  if (got <= 0) return 0;
  for (int i = 0; i < got; ++i) {
    const bool truncated = (messages[i].msg_hdr.msg_flags & MSG_TRUNC) != 0;
    out[i].length = truncated ? kMaxDatagram + 1 : messages[i].msg_len;
    takeSource(sources[i], out[i]);
  }
  return got;
#else
  int got = 0;
  for (; got < kBatch; ++got) {
    socklen_t fromLen = sizeof sources[got];
    const ssize_t n = ::recvfrom(fd_, out[got].bytes, kMaxDatagram, MSG_DONTWAIT | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&sources[got]), &fromLen);
    if (n < 0) break;
    out[got].length = static_cast<std::size_t>(n) > kMaxDatagram ? kMaxDatagram + 1 : static_cast<std::size_t>(n);
    takeSource(sources[got], out[got]);
  }
  return got;
#endif
}

}  // namespace panelcore
