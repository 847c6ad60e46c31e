// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Network namespaces made by a test and deleted at its end, also when it fails
// (Linux only: ip(8) from iproute2, as root).
// Names carry the creating process id, so parallel tests never share one and
// namespaces left by a killed run are recognised and removed by the next one.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Runs a command line through /bin/sh; returns its exit status (-1: not run).
int runCommand(const std::string& commandLine, std::string* output = nullptr);

// Whether this process may create namespaces (root with ip(8) and netns support).
bool namespacesAvailable(std::string* why);

class NetNamespace {
 public:
  // Creates a namespace with its loopback up; ok() tells whether that worked.
  explicit NetNamespace(const std::string& tag);
  ~NetNamespace();
  NetNamespace(const NetNamespace&) = delete;
  NetNamespace& operator=(const NetNamespace&) = delete;

  bool ok() const { return ok_; }
  const std::string& name() const { return name_; }
  // "ip netns exec NAME " to put in front of a command line.
  std::string execPrefix() const { return "ip netns exec " + name_ + " "; }
  // Runs a command inside the namespace.
  int run(const std::string& commandLine, std::string* output = nullptr) const;

 private:
  std::string name_;
  bool ok_ = false;
};

// Moves this process into a network namespace of its own (unshare(2); root or
// unprivileged user namespaces) with its loopback up: what it then sends stays
// in there. False, with the reason in `why`, when it cannot.
bool enterOwnNetworkNamespace(std::string& why);

// A veth pair between two namespaces: a in first with addressA, b in second
// with addressB (CIDR texts such as "198.18.0.1/24"), both up.
bool linkPair(const NetNamespace& first, const std::string& a, const std::string& addressA, const NetNamespace& second,
              const std::string& b, const std::string& addressB);

}  // namespace testsupport
