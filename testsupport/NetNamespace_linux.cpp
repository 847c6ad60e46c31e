// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "testsupport/NetNamespace.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace testsupport {

namespace {

constexpr const char* kPrefix = "kttc-";

// Deletes namespaces of ours whose creating process is gone.
void removeStale() {
  std::string list;
  if (runCommand("ip netns list 2>/dev/null", &list) != 0) return;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    const std::string name = line.substr(0, line.find(' '));
    if (name.rfind(kPrefix, 0) != 0) continue;
    const std::string rest = name.substr(std::string(kPrefix).size());
    const long pid = std::strtol(rest.c_str(), nullptr, 10);
    if (pid <= 0) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
    runCommand("ip netns del " + name + " 2>/dev/null");
  }
}

}  // namespace

int runCommand(const std::string& commandLine, std::string* output) {
  FILE* pipe = ::popen((commandLine + (output ? "" : " >/dev/null 2>&1")).c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  std::string text;
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = ::pclose(pipe);
  if (output) *output = text;
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool namespacesAvailable(std::string* why) {
  if (::geteuid() != 0) {
    if (why) *why = "network namespaces need root";
    return false;
  }
  if (runCommand("ip -V") != 0) {
    if (why) *why = "ip(8) from iproute2 is not installed";
    return false;
  }
  NetNamespace probe("probe");
  if (!probe.ok()) {
    if (why) *why = "ip netns add failed (no namespace support here)";
    return false;
  }
  return true;
}

NetNamespace::NetNamespace(const std::string& tag) {
  static std::atomic<int> serial{0};
  removeStale();
  name_ = std::string(kPrefix) + std::to_string(::getpid()) + "-" + tag + "-" + std::to_string(serial++);
  if (runCommand("ip netns add " + name_) != 0) return;
  ok_ = run("ip link set lo up") == 0;
}

NetNamespace::~NetNamespace() {
  // Deleting the namespace also deletes the veth ends inside it.
  runCommand("ip netns del " + name_);
}

int NetNamespace::run(const std::string& commandLine, std::string* output) const {
  return runCommand(execPrefix() + commandLine, output);
}

bool enterOwnNetworkNamespace(std::string& why) {
  if (::unshare(CLONE_NEWNET) != 0) {
    why = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
    return false;
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags |= IFF_UP) &&
                  ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  if (fd >= 0) ::close(fd);
  if (!up) why = std::string("loopback not up: ") + std::strerror(errno);
  return up;
}

bool linkPair(const NetNamespace& first, const std::string& a, const std::string& addressA, const NetNamespace& second,
              const std::string& b, const std::string& addressB) {
  // Made inside the first namespace, so no interface ever appears on the host.
  if (first.run("ip link add " + a + " type veth peer name " + b + " netns " + second.name()) != 0) return false;
  return first.run("ip addr add " + addressA + " dev " + a) == 0 && first.run("ip link set " + a + " up") == 0 &&
         second.run("ip addr add " + addressB + " dev " + b) == 0 && second.run("ip link set " + b + " up") == 0;
}

}  // namespace testsupport
