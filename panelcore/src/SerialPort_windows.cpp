// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A device line on Windows: a COM port through CreateFile and the comm calls,
// share mode 0 for one user at a time.
#include "panelcore/src/SerialPort.h"

#include <windows.h>

namespace panelcore {

namespace {

bool setTimeouts(HANDLE h, DWORD readTotal, DWORD writeTotal) {
  COMMTIMEOUTS t{};
  if (readTotal == 0) {
    t.ReadIntervalTimeout = MAXDWORD;  // return at once with what is there
  } else {
    // Return 10 ms after the last byte that arrived, or when the total runs out.
    t.ReadIntervalTimeout = 10;
    t.ReadTotalTimeoutConstant = readTotal;
  }
  t.WriteTotalTimeoutConstant = writeTotal;
  return SetCommTimeouts(h, &t) != 0;
}

class DeviceLine final : public SerialPort::Line {
 public:
  explicit DeviceLine(HANDLE h) : h_(h) {}
  ~DeviceLine() override { CloseHandle(h_); }

  void discardInput() override {
    PurgeComm(h_, PURGE_RXCLEAR);
    uint8_t scratch[256];
    DWORD n = 0;
    if (!setTimeouts(h_, 0, 0)) return;
    while (ReadFile(h_, scratch, sizeof scratch, &n, nullptr) && n > 0) {
    }
  }

  bool writeAll(const uint8_t* data, std::size_t length, SteadyClock::time_point deadline) override {
    std::size_t done = 0;
    while (done < length) {
      const DWORD left = static_cast<DWORD>(millisecondsUntil(deadline));
      if (left == 0 || !setTimeouts(h_, 0, left)) return false;
      DWORD n = 0;
      if (!WriteFile(h_, data + done, static_cast<DWORD>(length - done), &n, nullptr)) return false;
      done += n;
    }
    return true;
  }

  SerialPort::ReadResult readSome(uint8_t* buffer, std::size_t capacity, std::size_t* got,
                                  SteadyClock::time_point deadline) override {
    using ReadResult = SerialPort::ReadResult;
    for (;;) {
      const DWORD left = static_cast<DWORD>(millisecondsUntil(deadline));
      if (!setTimeouts(h_, left, 0)) return ReadResult::Failed;
      DWORD n = 0;
      if (!ReadFile(h_, buffer, static_cast<DWORD>(capacity), &n, nullptr)) return ReadResult::Failed;
      if (n > 0) {
        *got = n;
        return ReadResult::Data;
      }
      if (left == 0 || millisecondsUntil(deadline) == 0) return ReadResult::Timeout;
    }
  }

 private:
  HANDLE h_;
};

}  // namespace

std::unique_ptr<SerialPort::Line> openDeviceLine(const std::string& device, int baud) {
  // Share mode 0: one user of a COM port at a time.
  HANDLE h = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  bool ok = GetCommState(h, &dcb) != 0;
  if (ok) {
    dcb.BaudRate = static_cast<DWORD>(baud);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    ok = SetCommState(h, &dcb) != 0 && setTimeouts(h, 0, 0);
  }
  if (!ok) {
    CloseHandle(h);
    return nullptr;
  }
  return std::make_unique<DeviceLine>(h);
}

}  // namespace panelcore
