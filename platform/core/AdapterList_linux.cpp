// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The adapter list on Linux: the interfaces of the process's own network
// namespace, from the kernel (interface names, a netlink address dump, the
// interface flags and hardware type).
#include <arpa/inet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
// After net/if.h, whose definitions the kernel headers then leave alone.
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/wireless.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "AdapterList.h"

namespace platform {

namespace {

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string ipv4Text(uint32_t networkOrder) {
  char text[INET_ADDRSTRLEN] = {};
  struct in_addr in {};
  in.s_addr = networkOrder;
  if (!::inet_ntop(AF_INET, &in, text, sizeof text)) return "0.0.0.0";
  return text;
}

uint32_t maskOfPrefix(unsigned prefixLength) {
  if (prefixLength == 0) return 0;
  if (prefixLength >= 32) return 0xFFFFFFFFu;
  return htonl(0xFFFFFFFFu << (32 - prefixLength));
}

// Every IPv4 address of the namespace by interface index, each interface's in
// the kernel's order (its first address first), labelled or not. A netlink
// dump: getifaddrs names a labelled address after its label and so hides
// which interface it belongs to.
bool ipv4AddressesByIndex(std::map<unsigned, std::vector<AdapterAddress> >* out) {
  Descriptor sock(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (sock.get() < 0) return false;
  struct {
    struct nlmsghdr header;
    struct ifaddrmsg message;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = RTM_GETADDR;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.message.ifa_family = AF_INET;
  struct sockaddr_nl kernel {};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(sock.get(), &request, sizeof request, 0, reinterpret_cast<struct sockaddr*>(&kernel), sizeof kernel) !=
      static_cast<ssize_t>(sizeof request))
    return false;

  alignas(struct nlmsghdr) char buffer[32768];
  for (;;) {
    const ssize_t got = ::recv(sock.get(), buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    auto length = static_cast<unsigned>(got);
    for (auto* h = reinterpret_cast<struct nlmsghdr*>(buffer); NLMSG_OK(h, length); h = NLMSG_NEXT(h, length)) {
      if (h->nlmsg_seq != request.header.nlmsg_seq) continue;
      if (h->nlmsg_type == NLMSG_DONE) return true;
      if (h->nlmsg_type == NLMSG_ERROR) return false;
      if (h->nlmsg_type != RTM_NEWADDR) continue;
      const auto* message = static_cast<const struct ifaddrmsg*>(NLMSG_DATA(h));
      if (message->ifa_family != AF_INET) continue;
      // IFA_LOCAL is the interface's own address; IFA_ADDRESS is the peer's
      // on a point-to-point link and the same as IFA_LOCAL elsewhere.
      std::optional<uint32_t> local, address;
      int attributesLength = static_cast<int>(IFA_PAYLOAD(h));
      for (auto* a = IFA_RTA(message); RTA_OK(a, attributesLength); a = RTA_NEXT(a, attributesLength)) {
        if (RTA_PAYLOAD(a) < sizeof(uint32_t)) continue;
        uint32_t value;
        std::memcpy(&value, RTA_DATA(a), sizeof value);
        if (a->rta_type == IFA_LOCAL) local = value;
        if (a->rta_type == IFA_ADDRESS) address = value;
      }
      const std::optional<uint32_t> own = local ? local : address;
      if (!own) continue;
      (*out)[message->ifa_index].push_back({ipv4Text(*own), ipv4Text(maskOfPrefix(message->ifa_prefixlen))});
    }
  }
}

struct ifreq interfaceRequest(const std::string& name) {
  struct ifreq request {};
  std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
  return request;
}

}  // namespace

int adapterTypeFromKernel(int hardwareType, bool wireless) {
  if (hardwareType == ARPHRD_LOOPBACK) return kAdapterTypeLoopback;
  if (wireless) return kAdapterTypeWireless;
  if (hardwareType == ARPHRD_ETHER) return kAdapterTypeEthernet;
  return kAdapterTypeOther;
}

AdapterListResult adapterList() {
  AdapterListResult result;
  // Every question below goes to the kernel through sockets of this process,
  // so the answers are those of its own network namespace.
  Descriptor sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (sock.get() < 0) return result;
  struct if_nameindex* names = ::if_nameindex();
  if (!names) return result;
  std::vector<std::pair<unsigned, std::string> > interfaces;
  for (struct if_nameindex* n = names; n->if_index != 0 && n->if_name; ++n)
    interfaces.emplace_back(n->if_index, n->if_name);
  ::if_freenameindex(names);
  std::sort(interfaces.begin(), interfaces.end());

  std::map<unsigned, std::vector<AdapterAddress> > addresses;
  if (!ipv4AddressesByIndex(&addresses)) return result;

  for (const auto& [index, name] : interfaces) {
    struct ifreq flags = interfaceRequest(name);
    if (::ioctl(sock.get(), SIOCGIFFLAGS, &flags) != 0) continue;  // gone since the names were read
    // Administratively down: the Windows list does not show a disabled adapter.
    if (!(flags.ifr_flags & IFF_UP)) continue;
    struct ifreq hardware = interfaceRequest(name);
    const int hardwareType =
        ::ioctl(sock.get(), SIOCGIFHWADDR, &hardware) == 0 ? static_cast<int>(hardware.ifr_hwaddr.sa_family) : -1;
    struct iwreq wirelessQuery {};
    std::strncpy(wirelessQuery.ifr_name, name.c_str(), IFNAMSIZ - 1);
    const bool wireless = ::ioctl(sock.get(), SIOCGIWNAME, &wirelessQuery) == 0;

    Adapter adapter;
    adapter.name = name;
    adapter.type = adapterTypeFromKernel(hardwareType, wireless);
    // Up without carrier (IFF_RUNNING clear): listed, like a disconnected
    // adapter on Windows, with the address 0.0.0.0 whatever it keeps.
    const auto found = addresses.find(index);
    if ((flags.ifr_flags & IFF_RUNNING) && found != addresses.end()) adapter.addresses = found->second;
    if (adapter.addresses.empty()) adapter.addresses.push_back({"0.0.0.0", "0.0.0.0"});
    result.adapters.push_back(std::move(adapter));
  }
  result.ok = true;
  return result;
}

}  // namespace platform
