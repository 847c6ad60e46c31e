// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cardsim/testing/CardsimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "testsupport/Folders.h"

extern char** environ;

namespace cardsim::testing {

std::string defaultCardsimPath() { return testsupport::executableFolder() + "/cardsim"; }

CardsimProcess::CardsimProcess(std::vector<std::string> args, std::vector<std::string> extraEnv, std::string program)
    : program_(program.empty() ? defaultCardsimPath() : std::move(program)),
      args_(std::move(args)),
      extraEnv_(std::move(extraEnv)) {}

CardsimProcess::~CardsimProcess() { stop(); }

bool CardsimProcess::launch() {
  if (pid_ > 0) return false;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return false;
  }

  // The child's environment: ours, with the extra entries added or replacing ours.
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  for (const std::string& entry : extraEnv_) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (std::string& existing : env) {
      if (existing.compare(0, name.size(), name) == 0) {
        existing = entry;
        replaced = true;
      }
    }
    if (!replaced) env.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings;
  argStrings.push_back(program_);
  argStrings.insert(argStrings.end(), args_.begin(), args_.end());
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The child starts with default signal handling and an empty mask, whatever the test runner set.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t child = -1;
  const int rc = posix_spawnp(&child, program_.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(out[1]);
  close(err[1]);
  if (rc != 0) {
    close(out[0]);
    close(err[0]);
    std::lock_guard<std::mutex> lock(mutex_);
    stderr_ = "cannot start " + program_ + ": " + std::strerror(rc) + "\n";
    outputClosed_ = true;
    return false;
  }
  pid_ = child;
  reader_ = std::thread(&CardsimProcess::readerLoop, this, out[0], err[0]);
  return true;
}

bool CardsimProcess::start(Duration timeout) {
  if (!launch()) return false;
  if (waitForMatch(std::regex("^ready$"), timeout)) return true;
  bool ended;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended = outputClosed_;
  }
  // It closed its output without getting ready: collect its exit status for diagnostics().
  if (ended) waitForExit(Duration(2000));
  return false;
}

void CardsimProcess::readerLoop(int outFd, int errFd) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      if (i == 1) {
        stderr_.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      partial_.append(buffer, static_cast<std::size_t>(n));
      std::size_t begin = 0;
      for (std::size_t end; (end = partial_.find('\n', begin)) != std::string::npos; begin = end + 1) {
        lines_.push_back(partial_.substr(begin, end - begin));
      }
      partial_.erase(0, begin);
      changed_.notify_all();
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!partial_.empty()) lines_.push_back(partial_);
  partial_.clear();
  outputClosed_ = true;
  changed_.notify_all();
}

bool CardsimProcess::waitOverLines(Duration timeout, std::size_t from,
                                   const std::function<bool(const std::string&)>& stopAt,
                                   const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock<std::mutex> lock(mutex_);
  std::size_t next = from;
  for (;;) {
    for (; next < lines_.size(); ++next) {
      if (stopAt(lines_[next])) return true;
    }
    if (done && done()) return true;
    if (outputClosed_) return false;
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && next >= lines_.size()) return false;
  }
}

std::optional<std::string> CardsimProcess::waitForMatch(const std::regex& pattern, Duration timeout, std::size_t from) {
  std::optional<std::string> found;
  waitOverLines(timeout, from, [&](const std::string& line) {
    if (!std::regex_search(line, pattern)) return false;
    found = line;
    return true;
  });
  return found;
}

std::optional<std::string> CardsimProcess::waitForLine(const std::string& text, Duration timeout, std::size_t from) {
  std::optional<std::string> found;
  waitOverLines(timeout, from, [&](const std::string& line) {
    if (line.find(text) == std::string::npos) return false;
    found = line;
    return true;
  });
  return found;
}

std::size_t CardsimProcess::waitForCount(const std::string& text, std::size_t count, Duration timeout,
                                         std::size_t from) {
  std::size_t found = 0;
  waitOverLines(
      timeout, from,
      [&](const std::string& line) {
        if (line.find(text) != std::string::npos) ++found;
        return false;
      },
      [&] { return found >= count; });
  return found;
}

std::vector<std::string> CardsimProcess::lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

std::size_t CardsimProcess::lineCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_.size();
}

std::size_t CardsimProcess::countLines(const std::string& text, std::size_t from) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t found = 0;
  for (std::size_t i = from; i < lines_.size(); ++i) {
    if (lines_[i].find(text) != std::string::npos) ++found;
  }
  return found;
}

std::string CardsimProcess::stderrText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stderr_;
}

std::string CardsimProcess::diagnostics() const {
  std::ostringstream out;
  out << "cardsim command:";
  out << ' ' << program_;
  for (const std::string& a : args_) out << ' ' << a;
  out << '\n';
  std::lock_guard<std::mutex> lock(mutex_);
  if (status_) {
    if (WIFEXITED(*status_)) out << "exited with " << WEXITSTATUS(*status_) << '\n';
    if (WIFSIGNALED(*status_)) out << "killed by signal " << WTERMSIG(*status_) << '\n';
  } else {
    out << (pid_ > 0 ? "running\n" : "not started\n");
  }
  if (!stderr_.empty()) out << "stderr:\n" << stderr_;
  constexpr std::size_t kShown = 40;
  const std::size_t first = lines_.size() > kShown ? lines_.size() - kShown : 0;
  out << "stdout (" << lines_.size() << " lines" << (first > 0 ? ", last 40" : "") << "):\n";
  for (std::size_t i = first; i < lines_.size(); ++i) out << "  " << lines_[i] << '\n';
  return out.str();
}

bool CardsimProcess::reap(bool block) {
  if (pid_ <= 0) return true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (status_) return true;
  }
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
    return true;
  }
  return r < 0;  // no such child any more
}

bool CardsimProcess::running() { return pid_ > 0 && !reap(false); }

bool CardsimProcess::sendSignal(int signal) { return running() && kill(pid_, signal) == 0; }

std::optional<int> CardsimProcess::waitForExit(Duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!reap(false)) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (reader_.joinable()) reader_.join();
  return exitStatus();
}

std::optional<int> CardsimProcess::exitStatus() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

int CardsimProcess::stop(Duration grace) {
  if (pid_ <= 0) return -1;
  if (running()) {
    kill(pid_, SIGTERM);
    if (!waitForExit(grace)) {
      kill(pid_, SIGKILL);
      reap(true);
    }
  }
  if (reader_.joinable()) reader_.join();
  const auto status = exitStatus();
  return status ? *status : -1;
}

}  // namespace cardsim::testing
