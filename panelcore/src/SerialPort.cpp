#include "panelcore/src/SerialPort.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace panelcore {

namespace {

// Milliseconds left until the deadline, rounded up, at most a minute: the
// wait of one poll() or one timed ReadFile/WriteFile.
int millisecondsUntil(SteadyClock::time_point deadline) {
  const auto left = deadline - SteadyClock::now();
  if (left <= SteadyClock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 60'000 ? 60'000 : static_cast<int>(ms);
}

}  // namespace

#ifdef _WIN32

namespace {

HANDLE asHandle(void* h) { return static_cast<HANDLE>(h); }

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

}  // namespace

SerialPort::~SerialPort() { close(); }

bool SerialPort::isSupportedBaud(int baud) {
  return baud == 9600 || baud == 19200 || baud == 38400 || baud == 57600 || baud == 115200;
}

bool SerialPort::open(const std::string& device, int baud) {
  close();
  if (!isSupportedBaud(baud)) return false;
  // Share mode 0: one user of a COM port at a time.
  HANDLE h = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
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
    return false;
  }
  handle_ = h;
  discardInput();
  return true;
}

void SerialPort::close() {
  if (handle_) {
    CloseHandle(asHandle(handle_));
    handle_ = nullptr;
  }
}

void SerialPort::discardInput() {
  if (!handle_) return;
  PurgeComm(asHandle(handle_), PURGE_RXCLEAR);
  uint8_t scratch[256];
  DWORD n = 0;
  if (!setTimeouts(asHandle(handle_), 0, 0)) return;
  while (ReadFile(asHandle(handle_), scratch, sizeof scratch, &n, nullptr) && n > 0) {
  }
}

bool SerialPort::writeAll(const uint8_t* data, std::size_t length, SteadyClock::time_point deadline) {
  if (!handle_) return false;
  std::size_t done = 0;
  while (done < length) {
    const DWORD left = static_cast<DWORD>(millisecondsUntil(deadline));
    if (left == 0 || !setTimeouts(asHandle(handle_), 0, left)) return false;
    DWORD n = 0;
    if (!WriteFile(asHandle(handle_), data + done, static_cast<DWORD>(length - done), &n, nullptr)) return false;
    done += n;
  }
  return true;
}

SerialPort::ReadResult SerialPort::readSome(uint8_t* buffer, std::size_t capacity, std::size_t* got,
                                            SteadyClock::time_point deadline) {
  *got = 0;
  if (!handle_) return ReadResult::Failed;
  for (;;) {
    const DWORD left = static_cast<DWORD>(millisecondsUntil(deadline));
    if (!setTimeouts(asHandle(handle_), left, 0)) return ReadResult::Failed;
    DWORD n = 0;
    if (!ReadFile(asHandle(handle_), buffer, static_cast<DWORD>(capacity), &n, nullptr)) return ReadResult::Failed;
    if (n > 0) {
      *got = n;
      return ReadResult::Data;
    }
    if (left == 0 || millisecondsUntil(deadline) == 0) return ReadResult::Timeout;
  }
}

#else

namespace {

bool speedFor(int baud, speed_t* speed) {
  switch (baud) {
    case 9600:
      *speed = B9600;
      return true;
    case 19200:
      *speed = B19200;
      return true;
    case 38400:
      *speed = B38400;
      return true;
    case 57600:
      *speed = B57600;
      return true;
    case 115200:
      *speed = B115200;
      return true;
    default:
      return false;
  }
}

}  // namespace

SerialPort::~SerialPort() { close(); }

bool SerialPort::isSupportedBaud(int baud) {
  speed_t unused;
  return speedFor(baud, &unused);
}

bool SerialPort::open(const std::string& device, int baud) {
  close();
  speed_t speed;
  if (!speedFor(baud, &speed)) return false;
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // One user of a line at a time, like a COM port: a second open of the same device fails.
  termios tio{};
  if (!::isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::tcgetattr(fd, &tio) != 0) {
    ::close(fd);
    return false;
  }
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 || ::tcsetattr(fd, TCSANOW, &tio) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  discardInput();
  return true;
}

void SerialPort::close() {
  if (fd_ >= 0) {
    ::close(fd_);  // also drops the lock
    fd_ = -1;
  }
}

void SerialPort::discardInput() {
  if (fd_ < 0) return;
  ::tcflush(fd_, TCIFLUSH);
  // A pseudo-terminal may still hold bytes after the flush; read them away, but
  // not forever if the other side keeps talking.
  uint8_t scratch[256];
  for (int i = 0; i < 256 && ::read(fd_, scratch, sizeof scratch) > 0; ++i) {
  }
}

bool SerialPort::writeAll(const uint8_t* data, std::size_t length, SteadyClock::time_point deadline) {
  if (fd_ < 0) return false;
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd_, data + done, length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    pollfd p{fd_, POLLOUT, 0};
    const int timeout = millisecondsUntil(deadline);
    if (timeout == 0) return false;
    const int r = ::poll(&p, 1, timeout);
    if (r < 0 && errno != EINTR) return false;
    if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) return false;
  }
  return true;
}

SerialPort::ReadResult SerialPort::readSome(uint8_t* buffer, std::size_t capacity, std::size_t* got,
                                            SteadyClock::time_point deadline) {
  *got = 0;
  if (fd_ < 0) return ReadResult::Failed;
  // Raw mode with VMIN = VTIME = 0: a read of a quiet line gives 0 bytes at once. So does a read
  // of a line that has hung up (the other end of a pseudo-terminal closed, a USB adapter pulled),
  // for good, while poll keeps reporting it readable. A read that finds nothing after poll said
  // there was something therefore means the line is gone: the call fails at once instead of
  // spinning through poll and read until its deadline. Bytes that came before the hang-up are
  // still read and returned first.
  bool pollSaidReadable = false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, capacity);
    if (n > 0) {
      *got = static_cast<std::size_t>(n);
      return ReadResult::Data;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return ReadResult::Failed;  // EIO and the like
    if (pollSaidReadable) return ReadResult::Failed;
    const int timeout = millisecondsUntil(deadline);
    if (timeout == 0) return ReadResult::Timeout;
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, timeout);
    if (r < 0 && errno != EINTR) return ReadResult::Failed;
    if (r > 0 && (p.revents & POLLNVAL)) return ReadResult::Failed;
    pollSaidReadable = r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }
}

#endif

}  // namespace panelcore
