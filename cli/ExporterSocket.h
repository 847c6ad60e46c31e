// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The socket calls of the exporter's HTTP front in which the systems differ:
// BSD sockets on POSIX (ExporterSocket_posix.cpp), Winsock on Windows
// (ExporterSocket_windows.cpp). Addresses, bind, listen, accept, recv and send
// are the same calls on both, from the headers included here.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#endif

#include <cstddef>
#include <string>

namespace kt5200::sockets {

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
using PollEntry = WSAPOLLFD;
constexpr int kSendFlags = 0;
constexpr int kShutdownWrite = SD_SEND;
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
using PollEntry = pollfd;
constexpr int kSendFlags = MSG_NOSIGNAL;  // no SIGPIPE from a client that has gone
constexpr int kShutdownWrite = SHUT_WR;
#endif

// The sockets' library, for as long as an HTTP front lives (Winsock on
// Windows; nothing to do on POSIX).
void startSockets();
void stopSockets();
int pollSockets(PollEntry* entries, std::size_t count, int timeoutMs);
void closeSocket(Socket s);
// Non-blocking, and not inherited by child processes.
bool setNonBlocking(Socket s);
// Whether the last failed call only would have had to wait (or was interrupted).
bool wouldBlock();
std::string lastSocketError();
// How the listener holds its port, before bind: on Windows a port another
// program holds is refused, not shared; on POSIX a restart may bind while the
// old connections linger in TIME_WAIT.
void setPortUse(Socket s);

}  // namespace kt5200::sockets
