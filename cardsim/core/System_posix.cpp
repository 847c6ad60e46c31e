// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The POSIX side of the simulator's system seam: signals through a signalfd, ppoll, flock on the
// ports folder, and pseudo-terminals behind links for the serial lines.
#include "cardsim/core/System.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "cardsim/core/LineEnd.h"
#include "cardsim/core/Simulator.h"

namespace cardsim {

uint32_t baudOfSpeed(unsigned speed) {
  switch (speed) {
    case B1200:
      return 1200;
    case B2400:
      return 2400;
    case B4800:
      return 4800;
    case B9600:
      return 9600;
    case B19200:
      return 19200;
    case B38400:
      return 38400;
    case B57600:
      return 57600;
    case B115200:
      return 115200;
    case B230400:
      return 230400;
    case B460800:
      return 460800;
    case B921600:
      return 921600;
    default:
      return 0;
  }
}

namespace sys {

namespace {

int signalFd = -1;
mode_t fileMask = 022;

}  // namespace

bool startUp(std::string& error) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGUSR1);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // A dump beyond a file size limit fails with EFBIG instead of ending the simulator.
  signal(SIGXFSZ, SIG_IGN);
  fileMask = umask(0);
  umask(fileMask);
  if (signalFd < 0) signalFd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signalFd < 0) {
    error = "signalfd: " + lastErrorText();
    return false;
  }
  return true;
}

Handle controlHandle() { return signalFd; }

std::vector<Control> takeControls() {
  std::vector<Control> controls;
  signalfd_siginfo info{};
  while (read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    controls.push_back(info.ssi_signo == SIGUSR1 ? Control::ToggleSilence : Control::Stop);
  }
  return controls;
}

void shutDownDone() {}

void useBinaryStandardStreams() {}

std::string userPortsFolder(const std::function<const char*(const char*)>& env, std::string& variable) {
  variable = "XDG_RUNTIME_DIR";
  const char* runtime = env("XDG_RUNTIME_DIR");
  return runtime && *runtime ? std::string(runtime) + "/panelcore/ports" : std::string();
}

std::string lastErrorText() { return std::strerror(errno); }
bool lastErrorWouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }
void closeHandle(Handle handle) {
  if (handle >= 0) close(static_cast<int>(handle));
}

Handle udpSocket(const sockaddr_in& bindTo) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoHandle;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&bindTo), sizeof bindTo) != 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return kNoHandle;
  }
  return fd;
}

Handle tcpListener(const sockaddr_in& bindTo) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoHandle;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&bindTo), sizeof bindTo) != 0 || listen(fd, 4) != 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return kNoHandle;
  }
  return fd;
}

Handle acceptConnection(Handle listener, sockaddr_in& peer) {
  socklen_t length = sizeof peer;
  for (;;) {
    const int fd =
        accept4(static_cast<int>(listener), reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      const int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      return fd;
    }
    if (errno != EINTR && errno != ECONNABORTED) return kNoHandle;
  }
}

long receiveBytes(Handle socket, uint8_t* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t n = recv(static_cast<int>(socket), buffer, capacity, 0);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

long receiveFrom(Handle socket, uint8_t* buffer, std::size_t capacity, sockaddr_in& from) {
  for (;;) {
    socklen_t length = sizeof from;
    const ssize_t n =
        recvfrom(static_cast<int>(socket), buffer, capacity, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

long sendBytes(Handle socket, const uint8_t* data, std::size_t length) {
  for (;;) {
    const ssize_t n = send(static_cast<int>(socket), data, length, MSG_NOSIGNAL);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

bool sendTo(Handle socket, const uint8_t* data, std::size_t length, const sockaddr_in& to) {
  return sendto(static_cast<int>(socket), data, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
         static_cast<ssize_t>(length);
}

std::size_t sendBatch(Handle socket, const std::vector<std::vector<uint8_t>>& datagrams, std::size_t count,
                      const sockaddr_in& to) {
  std::vector<iovec> iov(count);
  std::vector<mmsghdr> messages(count);
  for (std::size_t i = 0; i < count; ++i) {
    iov[i] = {const_cast<uint8_t*>(datagrams[i].data()), datagrams[i].size()};
    messages[i] = {};
    messages[i].msg_hdr.msg_name = const_cast<sockaddr_in*>(&to);
    messages[i].msg_hdr.msg_namelen = sizeof to;
    messages[i].msg_hdr.msg_iov = &iov[i];
    messages[i].msg_hdr.msg_iovlen = 1;
  }
  for (;;) {
    const int sent = sendmmsg(static_cast<int>(socket), messages.data(), static_cast<unsigned>(count), 0);
    if (sent >= 0) return static_cast<std::size_t>(sent);
    if (errno != EINTR) return 0;
  }
}

uint16_t localPort(Handle socket) {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&local), &length);
  return ntohs(local.sin_port);
}

bool waitFor(std::vector<Wait>& waits, std::chrono::nanoseconds timeout, std::string& error) {
  std::vector<pollfd> fds;
  for (const Wait& w : waits) {
    fds.push_back({static_cast<int>(w.handle), static_cast<short>(POLLIN | (w.write ? POLLOUT : 0)), 0});
  }
  if (timeout < std::chrono::nanoseconds(0)) timeout = std::chrono::nanoseconds(0);
  timespec t{};
  t.tv_sec = static_cast<time_t>(timeout.count() / 1000000000);
  t.tv_nsec = static_cast<long>(timeout.count() % 1000000000);
  if (ppoll(fds.data(), fds.size(), &t, nullptr) < 0 && errno != EINTR) {
    error = "poll: " + lastErrorText();
    return false;
  }
  for (std::size_t i = 0; i < waits.size(); ++i) {
    waits[i].ready = (fds[i].revents & (POLLIN | POLLOUT | POLLHUP | POLLERR)) != 0;
  }
  return true;
}

FolderLock::~FolderLock() { closeHandle(handle_); }

FolderLock::Result FolderLock::lock(const std::string& folder, std::string& error) {
  // Held on the folder itself; the kernel frees it when the process ends, however it ends.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
    handle_ = fd;
    return Result::Locked;
  }
  const bool held = fd >= 0 && errno == EWOULDBLOCK;
  error = lastErrorText();
  if (fd >= 0) close(fd);
  return held ? Result::HeldByAnother : Result::Failed;
}

bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temporary = folder + "/." + name + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  // mkstemp makes the file private; the file gets the mode an ordinary new file would.
  bool written = fd >= 0 && fchmod(fd, 0666 & ~fileMask) == 0;
  for (std::size_t done = 0; written && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  int reason = written ? 0 : errno;
  if (fd >= 0 && close(fd) != 0 && written) {
    written = false;
    reason = errno;
  }
  if (written && rename(temporary.c_str(), path.c_str()) != 0) {
    written = false;
    reason = errno;
  }
  if (!written) {
    if (fd >= 0) unlink(temporary.c_str());
    error = std::strerror(reason);
  }
  return written;
}

namespace {

// A pseudo-terminal: its master here, its slave held open so the line stays up between the
// library's opens, and a link named after the port pointing at the slave.
class TerminalLine final : public LineEnd {
 public:
  ~TerminalLine() override {
    removeEntry();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  bool open(const std::string& portsDir, const std::string& port, std::string& error) {
    port_ = port;
    const std::string link = portsDir + "/" + port;
    struct stat linkStat {};
    if (lstat(link.c_str(), &linkStat) == 0) {
      if (!S_ISLNK(linkStat.st_mode)) {
        error = link + " exists already and is not a link; it is left alone";
        return false;
      }
      // This simulator holds the folder, so the link is one a simulator that has ended left behind;
      // its terminal may be gone or reused by another program meanwhile.
      unlink(link.c_str());
    }
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      error = "cannot make a pseudo-terminal: " + lastErrorText();
      return false;
    }
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) {
      error = "ptsname: " + lastErrorText();
      return false;
    }
    device_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
      error = std::string("cannot open ") + name + ": " + lastErrorText();
      return false;
    }
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    if (symlink(name, link.c_str()) != 0) {
      error = "cannot make the link " + link + ": " + lastErrorText();
      return false;
    }
    link_ = link;
    return true;
  }

  std::string describe() const override { return "device=" + device_ + " link=" + link_; }
  void addWaits(std::vector<Wait>& waits) const override { waits.push_back({master_, false, false}); }

  Events service() override {
    Events events;
    uint8_t buffer[4096];
    for (;;) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      events.pieces.push_back({std::vector<uint8_t>(buffer, buffer + n), baud()});
    }
    return events;
  }

  uint32_t baud() const override {
    termios t{};
    if (tcgetattr(slave_, &t) != 0) return 0;
    return baudOfSpeed(cfgetospeed(&t));
  }

  long write(const uint8_t* data, std::size_t length, std::string& reason) override {
    for (;;) {
      const ssize_t n = ::write(master_, data, length);
      if (n >= 0) return static_cast<long>(n);
      if (errno == EINTR) continue;
      reason = lastErrorText();  // EAGAIN too: the terminal's buffer is full, nobody reads it
      return -1;
    }
  }

  void removeEntry() override {
    if (link_.empty()) return;
    // Only our own link: another program may have replaced it meanwhile.
    char target[256];
    const ssize_t n = readlink(link_.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == device_) unlink(link_.c_str());
    link_.clear();
  }

 private:
  std::string port_, device_, link_;
  int master_ = -1;
  int slave_ = -1;
};

}  // namespace

std::unique_ptr<LineEnd> openSystemLine(const std::string& portsDir, const std::string& port, std::string& error) {
  auto line = std::make_unique<TerminalLine>();
  if (!line->open(portsDir, port, error)) return nullptr;
  return line;
}

bool isSystemLineEntry(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool localTime(long long t, std::tm& out) {
  const std::time_t seconds = static_cast<std::time_t>(t);
  return localtime_r(&seconds, &out) != nullptr;
}
long long fromLocalTime(std::tm in) { return std::mktime(&in); }

}  // namespace sys
}  // namespace cardsim
