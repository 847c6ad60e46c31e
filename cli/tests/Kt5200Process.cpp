// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Kt5200Process.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "cardsim/testing/CardsimProcess.h"
#include "testsupport/Folders.h"

namespace kt5200::testing {

std::string kt5200Path() { return testsupport::executableFolder() + "/kt5200"; }

namespace {

// Waits for the child until the deadline and takes its exit status; a child
// still running then is killed (its status stays as the run had it).
void reapBy(pid_t pid, std::chrono::steady_clock::time_point deadline, Finished& run) {
  int status = 0;
  pid_t reaped = 0;
  while ((reaped = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) usleep(5000);
  if (reaped == pid) {
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  } else {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
}

// The argument vector execv takes: the program, its arguments, a null pointer.
std::vector<char*> execArguments(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

Finished runKt5200(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   std::chrono::milliseconds timeout) {
  Finished run;
  const auto start = std::chrono::steady_clock::now();
  cardsim::testing::CardsimProcess program(args, env, kt5200Path());
  if (!program.launch()) {
    run.diagnostics = program.diagnostics();
    return run;
  }
  const std::optional<int> status = program.waitForExit(timeout);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!status) program.stop();
  if (status && WIFEXITED(*status)) run.status = WEXITSTATUS(*status);
  run.out = program.lines();
  run.err = program.stderrText();
  run.diagnostics = program.diagnostics();
  return run;
}

Finished runKt5200OnTerminal(const std::vector<std::string>& args, const std::vector<std::string>& env,
                             std::chrono::milliseconds timeout) {
  Finished run;
  const std::string path = kt5200Path();
  std::vector<char*> argv = execArguments(path, args);
  const auto start = std::chrono::steady_clock::now();
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return run;
  if (pid == 0) {
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  std::string all;
  const auto deadline = start + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has gone and the terminal is closed
    all.append(buffer, static_cast<size_t>(n));
  }
  reapBy(pid, deadline, run);
  close(master);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.out.push_back(all);
  run.diagnostics = "terminal output: " + all;
  return run;
}

Finished runKt5200WithStderrOnTerminal(const std::vector<std::string>& args, const std::vector<std::string>& env,
                                       const std::function<void(pid_t)>& during, std::chrono::milliseconds timeout) {
  Finished run;
  const std::string path = kt5200Path();
  std::vector<char*> argv = execArguments(path, args);
  int out[2];
  if (pipe(out) != 0) return run;
  const auto start = std::chrono::steady_clock::now();
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return run;
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  std::thread helper;
  if (during) helper = std::thread([&during, pid] { during(pid); });
  std::string terminal, piped;
  const auto deadline = start + timeout;
  bool terminalOpen = true, pipeOpen = true;
  while (terminalOpen || pipeOpen) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fds[2] = {{terminalOpen ? master : -1, POLLIN, 0}, {pipeOpen ? out[0] : -1, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    if (terminalOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0)
        terminalOpen = false;  // EIO once the child has gone
      else
        terminal.append(buffer, static_cast<size_t>(n));
    }
    if (pipeOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0)
        pipeOpen = false;
      else
        piped.append(buffer, static_cast<size_t>(n));
    }
  }
  reapBy(pid, deadline, run);
  if (helper.joinable()) helper.join();
  close(master);
  close(out[0]);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::istringstream lines(piped);
  for (std::string line; std::getline(lines, line);) run.out.push_back(line);
  run.err = terminal;
  run.diagnostics = "terminal (stderr): " + terminal + "\nstdout: " + piped;
  return run;
}

}  // namespace kt5200::testing
