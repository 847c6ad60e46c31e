// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What the simulator needs from the operating system, behind one small seam: sockets, the wait for
// events, stop requests, the lock on the ports folder, whole-file writes and the serial lines the
// system has of its own, local time. System_posix.cpp (pseudo-terminals, poll, flock, links) and
// System_windows.cpp (Winsock, WSAPoll, a console control handler, share modes) are its two sides;
// CMake builds the one for the target system.
#pragma once

#ifdef _WIN32
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cardsim {

class LineEnd;

namespace sys {

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
constexpr bool kHasPseudoTerminals = false;
#else
constexpr char kPathSeparator = '/';
constexpr bool kHasPseudoTerminals = true;
#endif

// A file descriptor, or a Windows SOCKET.
using Handle = std::intptr_t;
constexpr Handle kNoHandle = -1;

// Once, before anything else: signals (POSIX) or Winsock and the console's control handler
// (Windows). False with the reason in `error`.
bool startUp(std::string& error);
// The handle that turns readable when a stop or a change of silence is asked for.
Handle controlHandle();
enum class Control { Stop, ToggleSilence };
std::vector<Control> takeControls();
// Tells a Windows console control handler that the simulator has cleaned up and may end.
void shutDownDone();
// Standard output and error write the bytes given, one "\n" a line, whether they go to a console,
// a pipe or a file (Windows' C runtime would write "\r\n"; a console shows a bare line feed as a
// new line). Nothing to do on POSIX.
void useBinaryStandardStreams();

// The current user's own ports folder, where the library looks for the map when
// $PANELCORE_PORTS is not set: on POSIX $XDG_RUNTIME_DIR/panelcore/ports, on Windows
// %LOCALAPPDATA%\panelcore\ports. Empty when that variable is not set; `variable` names it.
std::string userPortsFolder(const std::function<const char*(const char*)>& env, std::string& variable);

// Local time of seconds since 1970, and back (-1 for a time that does not exist, such as a day
// the month does not have). On Windows through the system's own conversions, which reach every
// year of the clock record where the 32-bit C runtime's time_t stops in 2038.
bool localTime(long long t, std::tm& out);
long long fromLocalTime(std::tm in);

std::string lastErrorText();  // of the last failed call on this thread
bool lastErrorWouldBlock();
void closeHandle(Handle handle);

// Non-blocking sockets. kNoHandle on failure.
Handle udpSocket(const sockaddr_in& bindTo);
Handle tcpListener(const sockaddr_in& bindTo);
// A waiting connection (non-blocking), kNoHandle when none waits.
Handle acceptConnection(Handle listener, sockaddr_in& peer);
// Bytes taken or got; 0 on receive means the peer closed; -1 on failure or when it would block.
long receiveBytes(Handle socket, uint8_t* buffer, std::size_t capacity);
long receiveFrom(Handle socket, uint8_t* buffer, std::size_t capacity, sockaddr_in& from);
long sendBytes(Handle socket, const uint8_t* data, std::size_t length);
bool sendTo(Handle socket, const uint8_t* data, std::size_t length, const sockaddr_in& to);
// Sends each datagram to `to` until one cannot go; returns how many went.
std::size_t sendBatch(Handle socket, const std::vector<std::vector<uint8_t>>& datagrams, std::size_t count,
                      const sockaddr_in& to);
uint16_t localPort(Handle socket);

struct Wait {
  Handle handle = kNoHandle;
  bool write = false;  // also wake when it can be written
  bool ready = false;  // set by waitFor: readable, writable as asked, hung up or failed
};
// Waits until one of `waits` is ready or `timeout` passes. False on failure (reason in `error`).
bool waitFor(std::vector<Wait>& waits, std::chrono::nanoseconds timeout, std::string& error);

// The lock on the ports folder, held while the simulator runs and freed by the system however the
// simulator ends, so entries found under it were left by a simulator that has ended.
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  enum class Result { Locked, HeldByAnother, Failed };
  Result lock(const std::string& folder, std::string& error);

 private:
  Handle handle_ = kNoHandle;
};

// Writes `bytes` to a new file beside `path` and puts it in place of `path` once complete, so a
// failed write leaves neither an empty nor a partial file. The mode is an ordinary new file's.
bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// The serial line a system has of its own for the library (POSIX: a pseudo-terminal behind the link
// portsDir/port); nothing where it has none (Windows), with the reason in `error`.
std::unique_ptr<LineEnd> openSystemLine(const std::string& portsDir, const std::string& port, std::string& error);
// Whether `path` is such a line's entry (a link), which a simulator that ended may have left.
bool isSystemLineEntry(const std::string& path);

}  // namespace sys
}  // namespace cardsim
