#include "AdapterList.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

#ifdef _WIN32
// winsock2.h must come before windows.h, and both before iphlpapi.h.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on
#else
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>
#endif

namespace platform {

AdapterListResult adapterListFromQuery(const AdapterInfoQuery& query, const AdapterInfoDecoder& decode) {
  AdapterListResult result;
  uint32_t size = kAdapterInfoFirstBufferSize;
  std::vector<uint8_t> buffer(size, 0);
  uint32_t answer = query(buffer.data(), &size);
  if (answer == kAdapterInfoBufferOverflow) {
    // One retry with the size the query asked for; a list that grew again in
    // between answers 111 once more and counts as a failure.
    buffer.assign(size, 0);
    answer = query(buffer.data(), &size);
  }
  if (answer != 0) return result;
  result.ok = true;
  result.adapters = decode(buffer.data(), static_cast<uint32_t>(buffer.size()));
  return result;
}

#ifdef _WIN32

namespace {

std::vector<Adapter> decodeAdapterInfo(const uint8_t* buffer, uint32_t) {
  std::vector<Adapter> adapters;
  for (auto* info = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer); info; info = info->Next) {
    Adapter adapter;
    adapter.name = info->AdapterName;
    adapter.type = static_cast<int>(info->Type);
    for (const IP_ADDR_STRING* a = &info->IpAddressList; a; a = a->Next)
      adapter.addresses.push_back({a->IpAddress.String, a->IpMask.String});
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

}  // namespace

AdapterListResult adapterList() {
  return adapterListFromQuery(
      [](uint8_t* buffer, uint32_t* size) {
        ULONG length = *size;
        const DWORD answer = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer), &length);
        *size = length;
        return static_cast<uint32_t>(answer);
      },
      decodeAdapterInfo);
}

#else

namespace {

bool pathExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

std::string ipv4Text(const struct sockaddr* address) {
  if (!address || address->sa_family != AF_INET) return "0.0.0.0";
  char text[INET_ADDRSTRLEN] = {};
  const auto* in = reinterpret_cast<const struct sockaddr_in*>(address);
  if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) return "0.0.0.0";
  return text;
}

}  // namespace

int adapterTypeFromSysfs(const std::string& sysClassNet, const std::string& name) {
  const std::string folder = sysClassNet + "/" + name;
  long sysType = -1;
  {
    std::ifstream in(folder + "/type");
    if (!(in >> sysType)) sysType = -1;
  }
  if (sysType == 772) return kAdapterTypeLoopback;  // ARPHRD_LOOPBACK
  bool wireless = pathExists(folder + "/phy80211") || pathExists(folder + "/wireless");
  if (!wireless) {
    std::ifstream uevent(folder + "/uevent");
    for (std::string line; std::getline(uevent, line);)
      if (line == "DEVTYPE=wlan") wireless = true;
  }
  if (wireless) return kAdapterTypeWireless;
  if (sysType == 1) return kAdapterTypeEthernet;  // ARPHRD_ETHER
  return kAdapterTypeOther;
}

AdapterListResult adapterListFromSystem(const std::string& sysClassNet) {
  AdapterListResult result;
  struct if_nameindex* names = ::if_nameindex();
  if (!names) return result;
  std::vector<std::pair<unsigned, std::string> > interfaces;
  for (struct if_nameindex* n = names; n->if_index != 0 && n->if_name; ++n)
    interfaces.emplace_back(n->if_index, n->if_name);
  ::if_freenameindex(names);
  std::sort(interfaces.begin(), interfaces.end());

  struct ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return result;
  for (const auto& [index, name] : interfaces) {
    Adapter adapter;
    adapter.name = name;
    adapter.type = adapterTypeFromSysfs(sysClassNet, name);
    // getifaddrs reports an interface's IPv4 addresses primary first.
    for (struct ifaddrs* a = list; a; a = a->ifa_next) {
      if (!a->ifa_name || name != a->ifa_name || !a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
      adapter.addresses.push_back({ipv4Text(a->ifa_addr), ipv4Text(a->ifa_netmask)});
    }
    if (adapter.addresses.empty()) adapter.addresses.push_back({"0.0.0.0", "0.0.0.0"});
    result.adapters.push_back(std::move(adapter));
  }
  ::freeifaddrs(list);
  result.ok = true;
  return result;
}

AdapterListResult adapterList() { return adapterListFromSystem("/sys/class/net"); }

#endif

}  // namespace platform
