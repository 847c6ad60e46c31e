// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The few calls on a non-blocking TCP socket in which the systems differ, for
// the lines over the Telnet COM port option: BSD sockets on POSIX
// (StreamSocket_posix.cpp), Winsock on Windows (StreamSocket_windows.cpp).
// Everything else (connect, setsockopt, addresses) is the same call on both.
#pragma once

#ifdef _WIN32
#include "panelcore/src/Winsock.h"
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include <cstddef>
#include <cstdint>

namespace panelcore::stream {

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
#endif

// A TCP socket over IPv4 that child processes do not inherit; kNoSocket on failure.
Socket openSocket();
void closeSocket(Socket s);
// Whether the last failed call on this thread only would have had to wait.
bool wouldBlock();
bool setNonBlocking(Socket s);
// Bytes sent or received, 0 when the peer closed (receive), negative on failure.
long sendSome(Socket s, const uint8_t* data, std::size_t length);
long receiveSome(Socket s, uint8_t* buffer, std::size_t capacity);
// 1 ready, 0 timed out, -1 failed.
int waitOn(Socket s, bool write, int timeoutMs);
// After a connect that had to wait: whether it failed.
bool connectFailed(Socket s);

}  // namespace panelcore::stream
