// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ExporterSocket.h"

namespace kt5200::sockets {

void startSockets() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
}
void stopSockets() { WSACleanup(); }
int pollSockets(PollEntry* entries, std::size_t count, int timeoutMs) {
  return WSAPoll(entries, static_cast<ULONG>(count), timeoutMs);
}
void closeSocket(Socket s) { ::closesocket(s); }
bool setNonBlocking(Socket s) {
  u_long on = 1;
  return ::ioctlsocket(s, FIONBIO, &on) == 0;
}
bool wouldBlock() {
  const int e = WSAGetLastError();
  return e == WSAEWOULDBLOCK || e == WSAEINTR;
}
std::string lastSocketError() { return "Winsock error " + std::to_string(WSAGetLastError()); }
void setPortUse(Socket s) {
  int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
}

}  // namespace kt5200::sockets
