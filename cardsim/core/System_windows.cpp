// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The Windows side of the simulator's system seam: Winsock sockets and WSAPoll, a console control
// handler that wakes the loop through a loopback datagram, a lock file that only one process can
// open and that goes when its holder ends, and MoveFileEx for whole-file writes. Windows has no
// pseudo-terminals: its lines are all Telnet COM port listeners (cardsim/core/ComPortLine.h).
// clang-format off
#include "cardsim/core/System.h"  // winsock2.h before windows.h
#include <windows.h>
// clang-format on

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

#include "cardsim/core/LineEnd.h"

#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace cardsim::sys {

namespace {

SOCKET controlIn = INVALID_SOCKET;   // the loop waits on this one
SOCKET controlOut = INVALID_SOCKET;  // the control handler sends to it
sockaddr_in controlAddress{};
std::atomic<bool> cleanedUp{false};

BOOL WINAPI onConsoleControl(DWORD event) {
  const char stop = 'S';
  sendto(controlOut, &stop, 1, 0, reinterpret_cast<const sockaddr*>(&controlAddress), sizeof controlAddress);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // Closing the console, logging off, shutting down: the process ends once this returns, so wait
  // (a few seconds at most) until the loop has removed its map entries.
  for (int i = 0; i < 100 && !cleanedUp.load(); ++i) Sleep(50);
  return TRUE;
}

bool setNonBlocking(SOCKET s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}

SOCKET asSocket(Handle h) { return static_cast<SOCKET>(h); }

}  // namespace

bool startUp(std::string& error) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
    error = "WSAStartup: " + lastErrorText();
    return false;
  }
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  controlIn = static_cast<SOCKET>(udpSocket(loopback));
  controlOut = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (controlIn == INVALID_SOCKET || controlOut == INVALID_SOCKET) {
    error = "cannot make the control socket: " + lastErrorText();
    return false;
  }
  controlAddress = loopback;
  controlAddress.sin_port = htons(localPort(static_cast<Handle>(controlIn)));
  if (!SetConsoleCtrlHandler(onConsoleControl, TRUE)) {
    error = "SetConsoleCtrlHandler: " + lastErrorText();
    return false;
  }
  // In a console window of its own (the start menu's rehearsal), say how it ends; a pipe or a
  // file gets only the lines it gets on Linux.
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode)) {
    std::fputs("cardsim: press Ctrl+C or close this window to stop it; its lines go with it\n", stderr);
  }
  return true;
}

Handle controlHandle() { return static_cast<Handle>(controlIn); }

std::vector<Control> takeControls() {
  std::vector<Control> controls;
  char byte[16];
  sockaddr_in from{};
  int length = sizeof from;
  while (recvfrom(controlIn, byte, sizeof byte, 0, reinterpret_cast<sockaddr*>(&from), &length) > 0) {
    // Only the handler's own socket may stop the simulator.
    if (from.sin_addr.s_addr == controlAddress.sin_addr.s_addr) controls.push_back(Control::Stop);
    length = sizeof from;
  }
  return controls;
}

void shutDownDone() { cleanedUp = true; }

void useBinaryStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::string userPortsFolder(const std::function<const char*(const char*)>& env, std::string& variable) {
  variable = "LOCALAPPDATA";
  const char* local = env("LOCALAPPDATA");
  return local && *local ? std::string(local) + "\\panelcore\\ports" : std::string();
}

std::string lastErrorText() {
  const DWORD code = GetLastError();  // Winsock's errors too: WSAGetLastError reads the same value
  char text[256] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                 sizeof text, nullptr);
  std::string message(text, n);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return (message.empty() ? "error" : message) + " (" + std::to_string(code) + ")";
}

bool lastErrorWouldBlock() { return WSAGetLastError() == WSAEWOULDBLOCK; }

void closeHandle(Handle handle) {
  if (handle != kNoHandle) closesocket(asSocket(handle));
}

Handle udpSocket(const sockaddr_in& bindTo) {
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) return kNoHandle;
  // Without this, a datagram to a port nobody listens on makes the next receive fail.
  BOOL off = FALSE;
  DWORD unused = 0;
  WSAIoctl(s, SIO_UDP_CONNRESET, &off, sizeof off, nullptr, 0, &unused, nullptr, nullptr);
  if (!setNonBlocking(s) || bind(s, reinterpret_cast<const sockaddr*>(&bindTo), sizeof bindTo) != 0) {
    const int saved = WSAGetLastError();
    closesocket(s);
    WSASetLastError(saved);
    return kNoHandle;
  }
  return static_cast<Handle>(s);
}

Handle tcpListener(const sockaddr_in& bindTo) {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return kNoHandle;
  // No other program may bind the same port over ours.
  BOOL on = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  if (!setNonBlocking(s) || bind(s, reinterpret_cast<const sockaddr*>(&bindTo), sizeof bindTo) != 0 ||
      listen(s, 4) != 0) {
    const int saved = WSAGetLastError();
    closesocket(s);
    WSASetLastError(saved);
    return kNoHandle;
  }
  return static_cast<Handle>(s);
}

Handle acceptConnection(Handle listener, sockaddr_in& peer) {
  int length = sizeof peer;
  const SOCKET s = accept(asSocket(listener), reinterpret_cast<sockaddr*>(&peer), &length);
  if (s == INVALID_SOCKET) return kNoHandle;
  setNonBlocking(s);
  BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  return static_cast<Handle>(s);
}

long receiveBytes(Handle socket, uint8_t* buffer, std::size_t capacity) {
  return recv(asSocket(socket), reinterpret_cast<char*>(buffer), static_cast<int>(capacity), 0);
}

long receiveFrom(Handle socket, uint8_t* buffer, std::size_t capacity, sockaddr_in& from) {
  int length = sizeof from;
  return recvfrom(asSocket(socket), reinterpret_cast<char*>(buffer), static_cast<int>(capacity), 0,
                  reinterpret_cast<sockaddr*>(&from), &length);
}

long sendBytes(Handle socket, const uint8_t* data, std::size_t length) {
  return send(asSocket(socket), reinterpret_cast<const char*>(data), static_cast<int>(length), 0);
}

bool sendTo(Handle socket, const uint8_t* data, std::size_t length, const sockaddr_in& to) {
  return sendto(asSocket(socket), reinterpret_cast<const char*>(data), static_cast<int>(length), 0,
                reinterpret_cast<const sockaddr*>(&to), sizeof to) == static_cast<int>(length);
}

std::size_t sendBatch(Handle socket, const std::vector<std::vector<uint8_t>>& datagrams, std::size_t count,
                      const sockaddr_in& to) {
  std::size_t sent = 0;
  while (sent < count && sendTo(socket, datagrams[sent].data(), datagrams[sent].size(), to)) ++sent;
  return sent;
}

uint16_t localPort(Handle socket) {
  sockaddr_in local{};
  int length = sizeof local;
  getsockname(asSocket(socket), reinterpret_cast<sockaddr*>(&local), &length);
  return ntohs(local.sin_port);
}

bool waitFor(std::vector<Wait>& waits, std::chrono::nanoseconds timeout, std::string& error) {
  std::vector<WSAPOLLFD> fds;
  for (const Wait& w : waits) {
    WSAPOLLFD p{};
    p.fd = asSocket(w.handle);
    p.events = static_cast<SHORT>(POLLRDNORM | (w.write ? POLLWRNORM : 0));
    fds.push_back(p);
  }
  // Rounded up, so a timer is never woken for before it is due.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(timeout, std::chrono::nanoseconds(0))).count();
  if (WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), static_cast<INT>(ms)) == SOCKET_ERROR) {
    error = "WSAPoll: " + lastErrorText();
    return false;
  }
  for (std::size_t i = 0; i < waits.size(); ++i) {
    waits[i].ready = (fds[i].revents & (POLLRDNORM | POLLWRNORM | POLLHUP | POLLERR)) != 0;
  }
  return true;
}

FolderLock::~FolderLock() {
  if (handle_ != kNoHandle) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

FolderLock::Result FolderLock::lock(const std::string& folder, std::string& error) {
  // A lock file no other process can open while we hold it, deleted by the system when its handle
  // closes, which it does however the process ends.
  const std::string path = folder + "\\.cardsim-lock";
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    handle_ = reinterpret_cast<Handle>(h);
    return Result::Locked;
  }
  const DWORD code = GetLastError();
  error = lastErrorText();
  return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED ? Result::HeldByAnother : Result::Failed;
}

bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  const std::string temporary = path + ".new-" + std::to_string(GetCurrentProcessId());
  const HANDLE h =
      CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool written = h != INVALID_HANDLE_VALUE;
  for (std::size_t done = 0; written && done < bytes.size();) {
    DWORD n = 0;
    written = WriteFile(h, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr) && n > 0;
    done += n;
  }
  if (h != INVALID_HANDLE_VALUE && !CloseHandle(h)) written = false;
  if (written && !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    written = false;
  }
  if (!written) {
    error = lastErrorText();
    if (h != INVALID_HANDLE_VALUE) DeleteFileA(temporary.c_str());
  }
  return written;
}

std::unique_ptr<LineEnd> openSystemLine(const std::string&, const std::string&, std::string& error) {
  error = "this system has no pseudo-terminals; its lines are reached over rfc2217";
  return nullptr;
}

bool isSystemLineEntry(const std::string&) { return false; }

// The 32-bit Windows build has a 32-bit time_t, which ends in 2038, and the C runtime's local
// time under Wine stops there too: seconds go in a 64-bit count and through the system's own
// conversions, which reach every year of the record.
constexpr long long kFileTimeEpoch = 11644473600LL;  // 1601-01-01 to 1970-01-01, in seconds

bool localTime(long long t, std::tm& out) {
  ULARGE_INTEGER u;
  u.QuadPart = static_cast<unsigned long long>(t + kFileTimeEpoch) * 10000000ULL;
  FILETIME ft{u.LowPart, u.HighPart};
  SYSTEMTIME utc, local;
  if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return false;
  out = std::tm{};
  out.tm_year = local.wYear - 1900;
  out.tm_mon = local.wMonth - 1;
  out.tm_mday = local.wDay;
  out.tm_hour = local.wHour;
  out.tm_min = local.wMinute;
  out.tm_sec = local.wSecond;
  return true;
}

long long fromLocalTime(std::tm in) {
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(in.tm_year + 1900);
  local.wMonth = static_cast<WORD>(in.tm_mon + 1);
  local.wDay = static_cast<WORD>(in.tm_mday);
  local.wHour = static_cast<WORD>(in.tm_hour);
  local.wMinute = static_cast<WORD>(in.tm_min);
  local.wSecond = static_cast<WORD>(in.tm_sec);
  SYSTEMTIME utc;
  FILETIME ft;
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &ft)) return -1;
  ULARGE_INTEGER u;
  u.LowPart = ft.dwLowDateTime;
  u.HighPart = ft.dwHighDateTime;
  return static_cast<long long>(u.QuadPart / 10000000ULL) - kFileTimeEpoch;
}

}  // namespace cardsim::sys
