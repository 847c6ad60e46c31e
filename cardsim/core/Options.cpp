// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cardsim/core/Options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "cardsim/core/System.h"  // inet_pton
#include "libaccess/ControllerFacts.h"

namespace cardsim {

using namespace std::chrono;

namespace {

std::optional<long long> parseInteger(const std::string& text, long long min, long long max) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const long long value = std::stoll(text);
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

bool parseIpv4(const std::string& text, uint8_t out[4]) {
  in_addr address{};
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&address.s_addr);
  for (int i = 0; i < 4; ++i) out[i] = bytes[i];
  return true;
}

bool parseMac(const std::string& text, uint8_t out[6]) {
  if (text.size() != 17) return false;
  for (int i = 0; i < 6; ++i) {
    const std::string byte = text.substr(static_cast<std::size_t>(i) * 3, 2);
    if (i < 5 && text[static_cast<std::size_t>(i) * 3 + 2] != '-' && text[static_cast<std::size_t>(i) * 3 + 2] != ':') {
      return false;
    }
    char* end = nullptr;
    const long value = std::strtol(byte.c_str(), &end, 16);
    if (end != byte.c_str() + 2) return false;
    out[i] = static_cast<uint8_t>(value);
  }
  return true;
}

// Faults that are plain words, with the member each one sets.
bool setFlag(Faults& f, const std::string& name) {
  if (name == "no-answer") return f.noAnswer = true;
  if (name == "bad-crc") return f.badCrc = true;
  if (name == "truncate") return f.truncate = true;
  if (name == "other-address") return f.otherAddress = true;
  if (name == "refuse-config") return f.refuseConfig = true;
  if (name == "silent-config") return f.silentConfig = true;
  if (name == "any-baud") return f.anyBaud = true;
  if (name == "slow-bytes") {
    f.slowBytes = milliseconds(100);
    return true;
  }
  return false;
}

// "9600, 19200, 38400, 57600 or 115200".
std::string baudRatesText() {
  std::string text;
  for (std::size_t i = 0; i < libaccess::BaudRates.size(); ++i)
    text += (i == 0                                 ? ""
             : i + 1 == libaccess::BaudRates.size() ? " or "
                                                    : ", ") +
            std::to_string(libaccess::BaudRates[i]);
  return text;
}

}  // namespace

std::optional<CardSetup> parseCard(const std::string& text, std::string& error) {
  const auto colon = text.find(':');
  CardSetup setup;
  setup.port = text.substr(0, colon);
  const std::string digits = setup.port.size() > 3 ? setup.port.substr(3) : "";
  if (setup.port.compare(0, 3, "COM") != 0 || !parseInteger(digits, 1, libaccess::kMaxPortNumber) || digits[0] == '0') {
    error = "card \"" + text + "\": the port must be COM1 .. COM" + std::to_string(libaccess::kMaxPortNumber);
    return std::nullopt;
  }
  if (colon == std::string::npos) return setup;
  for (const std::string& item : split(text.substr(colon + 1), ',')) {
    const auto eq = item.find('=');
    const std::string key = item.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
    auto bad = [&](const std::string& why) {
      error = "card \"" + text + "\": " + why;
      return std::nullopt;
    };
    if (key == "address") {
      const auto v = parseInteger(value, 0, libaccess::kMaxCardAddress);
      if (!v)
        return bad("address must be 0 .. " + std::to_string(libaccess::kMaxCardAddress) + ", not \"" + value + "\"");
      setup.address = static_cast<uint8_t>(*v);
    } else if (key == "baud") {
      const auto v = parseInteger(value, 1, 1000000);
      if (!v || !libaccess::isBaudRate(*v)) {
        return bad("baud must be " + baudRatesText() + ", not \"" + value + "\"");
      }
      setup.baud = static_cast<uint32_t>(*v);
    } else if (key == "delay") {
      const auto v = parseInteger(value, 0, 3600000);
      if (!v) return bad("delay must be milliseconds, not \"" + value + "\"");
      setup.faults.delay = milliseconds(*v);
    } else if (key == "slow-bytes" && eq != std::string::npos) {
      const auto v = parseInteger(value, 1, 60000);
      if (!v) return bad("slow-bytes must be milliseconds per byte, not \"" + value + "\"");
      setup.faults.slowBytes = milliseconds(*v);
    } else if (key == "refuse-picture") {
      const auto v = parseInteger(value, 0, 65535);
      if (!v) return bad("refuse-picture must be a picture number 0 .. 65535, not \"" + value + "\"");
      setup.faults.refusePictures.insert(static_cast<uint16_t>(*v));
    } else if (key == "fault") {
      if (!setFlag(setup.faults, value)) return bad("unknown fault \"" + value + "\"");
    } else if (eq != std::string::npos || !setFlag(setup.faults, key)) {
      return bad("unknown setting \"" + item + "\"");
    }
  }
  return setup;
}

std::optional<Endpoint> parseEndpoint(const std::string& text, std::string& error) {
  const auto colon = text.rfind(':');
  uint8_t ip[4];
  if (colon == std::string::npos || !parseIpv4(text.substr(0, colon), ip)) {
    error = "\"" + text + "\" is not ADDRESS:PORT with a dotted IPv4 address";
    return std::nullopt;
  }
  const auto port = parseInteger(text.substr(colon + 1), 1, 65535);
  if (!port) {
    error = "\"" + text + "\": the port must be 1 .. 65535";
    return std::nullopt;
  }
  return Endpoint{text.substr(0, colon), static_cast<uint16_t>(*port)};
}

std::optional<ControllerSetup> parseController(const std::string& text, std::string& error) {
  ControllerSetup c;
  bool haveMac = false;
  for (const std::string& item : split(text, ',')) {
    const auto eq = item.find('=');
    const std::string key = item.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
    auto bad = [&](const std::string& why) {
      error = "controller \"" + text + "\": " + why;
      return std::nullopt;
    };
    if (key == "name") {
      if (value.size() > 16) return bad("the name has at most 16 characters");
      c.name = value;
    } else if (key == "name-hex") {
      // The name's bytes in hexadecimal: a name in a code page that a command line cannot carry
      // as it is (a Windows program's arguments go through the system's code page).
      if (value.empty() || value.size() % 2 != 0 || value.size() > 32 ||
          value.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return bad("name-hex must be 1 to 16 bytes in hexadecimal, two digits a byte");
      }
      c.name.clear();
      for (std::size_t i = 0; i < value.size(); i += 2) {
        c.name.push_back(static_cast<char>(std::stoi(value.substr(i, 2), nullptr, 16)));
      }
    } else if (key == "mac") {
      if (!parseMac(value, c.mac)) return bad("mac must look like 02-00-00-00-00-01");
      haveMac = true;
    } else if (key == "lan") {
      if (!parseIpv4(value, c.lanIp)) return bad("lan must be a dotted IPv4 address");
    } else if (key == "type") {
      const auto v = parseInteger(value, 0, 255);
      if (!v) return bad("type must be 0 .. 255");
      c.typeCode = static_cast<uint8_t>(*v);
    } else if (key == "time") {
      const auto colon = value.find(':');
      const auto h = parseInteger(value.substr(0, colon), 0, 255);
      const auto m = colon == std::string::npos ? std::nullopt : parseInteger(value.substr(colon + 1), 0, 255);
      if (!h || !m) return bad("time must be HOUR:MINUTE");
      c.fixedTime = std::make_pair(static_cast<int>(*h), static_cast<int>(*m));
    } else if (key == "clock") {
      const bool negative = !value.empty() && value[0] == '-';
      const std::string digits = !value.empty() && (value[0] == '-' || value[0] == '+') ? value.substr(1) : value;
      const auto v = parseInteger(digits, 0, 100000);
      if (!v) return bad("clock must be an offset in minutes, such as +90 or -5");
      c.clockOffsetMinutes = static_cast<int>(negative ? -*v : *v);
    } else {
      return bad("unknown setting \"" + item + "\"");
    }
  }
  if (!haveMac) {
    error = "controller \"" + text + "\": mac is required";
    return std::nullopt;
  }
  return c;
}

ControllerSetup generatedController(uint32_t index) {
  ControllerSetup c;
  const uint32_t n = index + 1;
  char name[17];
  std::snprintf(name, sizeof name, "Sign-%04u", n);
  c.name = name;
  const uint8_t mac[6] = {
      0x02, 0x4B, 0x54, static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
  std::copy(mac, mac + 6, c.mac);
  const uint8_t lan[4] = {10, 20, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
  std::copy(lan, lan + 4, c.lanIp);
  c.typeCode = static_cast<uint8_t>(index % 5);
  return c;
}

ParseResult parseOptions(const std::vector<std::string>& args, const EnvLookup& env) {
  Options o;
  ParseResult result;
  std::string portsOption;
  uint32_t generated = 0;
  auto fail = [&result](const std::string& why) {
    result.error = why;
    return result;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    if (name.compare(0, 2, "--") == 0 && name.find('=') != std::string::npos) {
      inlineValue = name.substr(name.find('=') + 1);
      name = name.substr(0, name.find('='));
    }
    auto value = [&](std::string& out) {
      if (inlineValue) {
        out = *inlineValue;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    auto flag = [&](bool& target) {
      if (inlineValue) return false;
      target = true;
      return true;
    };
    auto number = [&](long long min, long long max, long long& out) {
      std::string text;
      if (!value(text)) return false;
      const auto v = parseInteger(text, min, max);
      if (!v) return false;
      out = *v;
      return true;
    };
    auto milliseconds = [&](std::optional<std::chrono::milliseconds>& out, long long min) {
      long long v = 0;
      if (!number(min, 86400000, v)) return false;
      out = std::chrono::milliseconds(v);
      return true;
    };
    std::string text, error;
    std::optional<std::chrono::milliseconds> ms;
    bool ok = true;
    if (name == "--help" || name == "-h") {
      o.help = true;
    } else if (name == "--version") {
      o.version = true;
    } else if (name == "--ports") {
      ok = value(portsOption) && !portsOption.empty();
    } else if (name == "--transport") {
      ok = value(text) && (text == "pty" || text == "rfc2217");
      if (ok && text == "pty" && !sys::kHasPseudoTerminals)
        return fail("--transport pty: this system has no pseudo-terminals; use rfc2217");
      if (ok) o.transport = text == "pty" ? Transport::Terminal : Transport::ComPort;
    } else if (name == "--card") {
      if (!value(text)) return fail("--card needs a value");
      auto card = parseCard(text, error);
      if (!card) return fail(error);
      o.cards.push_back(*card);
    } else if (name == "--udp-clock") {
      if (!value(text)) return fail("--udp-clock needs ADDRESS:PORT");
      auto endpoint = parseEndpoint(text, error);
      if (!endpoint) return fail("--udp-clock: " + error);
      o.udpClocks.push_back(*endpoint);
    } else if (name == "--announce") {
      if (!value(text)) return fail("--announce needs ADDRESS:PORT");
      auto endpoint = parseEndpoint(text, error);
      if (!endpoint) return fail("--announce: " + error);
      o.announce = endpoint;
    } else if (name == "--controllers") {
      long long v = 0;
      if (!number(0, 65535, v)) return fail("--controllers needs a count 0 .. 65535");
      generated = static_cast<uint32_t>(v);
    } else if (name == "--controller") {
      if (!value(text)) return fail("--controller needs a description");
      auto c = parseController(text, error);
      if (!c) return fail(error);
      o.controllers.push_back(*c);
    } else if (name == "--interval") {
      ok = milliseconds(ms, 10);
      if (ok) o.interval = *ms;
    } else if (name == "--silent-after") {
      ok = milliseconds(o.silentAfter, 0);
    } else if (name == "--start-silent") {
      ok = flag(o.startSilent);
    } else if (name == "--flood") {
      long long v = 0;
      if (!number(1, 100000000, v)) return fail("--flood needs a rate in datagrams per second");
      o.floodRate = static_cast<double>(v);
    } else if (name == "--flood-macs") {
      long long v = 0;
      if (!number(1, 16777215, v)) return fail("--flood-macs needs a count 1 .. 16777215");
      o.floodMacs = static_cast<uint32_t>(v);
    } else if (name == "--flood-duration") {
      ok = milliseconds(o.floodDuration, 1);
    } else if (name == "--allow-non-loopback") {
      ok = flag(o.allowNonLoopback);
    } else if (name == "--no-pacing") {
      ok = !inlineValue;
      o.pacing = false;
    } else if (name == "--quiet") {
      ok = flag(o.quiet);
    } else if (name == "--summary-interval") {
      ok = milliseconds(ms, 10);
      if (ok) o.summaryInterval = *ms;
    } else if (name == "--dump-pictures") {
      ok = value(o.dumpPictures) && !o.dumpPictures.empty();
    } else {
      return fail("unknown option \"" + args[i] + "\" (see --help)");
    }
    if (!ok) return fail("bad or missing value for " + name + " (see --help)");
  }
  if (o.help || o.version) {
    result.options = o;
    return result;
  }
  for (uint32_t n = 0; n < generated; ++n) o.controllers.push_back(generatedController(n));

  // Two cards on one line need different addresses.
  std::set<std::pair<std::string, int>> seen;
  for (const CardSetup& card : o.cards) {
    if (!seen.insert({card.port, card.address}).second) {
      return fail("two cards on " + card.port + " with address " + std::to_string(card.address));
    }
  }
  if (!o.controllers.empty() && !o.announce) return fail("controllers need --announce ADDRESS:PORT");
  if (o.floodRate > 0 && !o.announce) return fail("--flood needs --announce ADDRESS:PORT");
  if (o.announce && o.controllers.empty() && o.floodRate <= 0) {
    return fail("--announce needs --controllers N, --controller or --flood");
  }
  if (o.announce && !o.allowNonLoopback && o.announce->host.compare(0, 4, "127.") != 0) {
    return fail("--announce " + o.announce->text() +
                " is not a loopback address; only inside a private network namespace add --allow-non-loopback");
  }
  if (o.cards.empty() && o.udpClocks.empty() && !o.announce) {
    return fail("nothing to simulate: give --card, --udp-clock or --announce (see --help)");
  }
  if (!o.cards.empty()) {
    std::string variable;  // that names the user's own ports folder
    if (!portsOption.empty()) {
      o.portsDir = portsOption;
    } else if (const char* ports = env("PANELCORE_PORTS"); ports && *ports) {
      o.portsDir = ports;
    } else if (std::string folder = sys::userPortsFolder(env, variable); !folder.empty()) {
      o.portsDir = folder;
    } else {
      return fail("no ports folder: give --ports DIR or set PANELCORE_PORTS or " + variable);
    }
  }
  result.options = o;
  return result;
}

std::string usage() {
  return R"(Usage: cardsim [OPTION]...
Simulates KT5200 controller cards on serial lines, card clocks that listen for UDP clock
datagrams, and controllers that announce themselves to a server table over UDP.

Serial cards:
  --card COMn[:SETTINGS]   a card on the line COMn (repeat for more cards; several cards may share
                           one line if their addresses differ). SETTINGS, comma-separated:
                             address=A         card address 0..254 (default 0)
                             baud=B            9600, 19200, 38400 (default), 57600 or 115200
                           faults (any mix):
                             no-answer         hears nothing, does nothing
                             delay=MS          answers MS milliseconds late
                             slow-bytes[=MS]   sends answer bytes MS apart (default 100)
                             bad-crc           answers with a damaged checksum
                             truncate          sends only the first half of each answer
                             other-address     answers under address A+1
                             refuse-config     refuses configuration writes (NAK)
                             silent-config     applies configuration writes without answering
                             refuse-picture=N  refuses picture number N (NAK); may repeat
                             any-baud          answers whatever speed the line is set to
                           (each fault may also be written fault=NAME)
  --ports DIR              folder for the COMn links or map entries (default $PANELCORE_PORTS,
                           else $XDG_RUNTIME_DIR/panelcore/ports, on Windows
                           %LOCALAPPDATA%\panelcore\ports); one cardsim holds it at a time and
                           replaces links and entries that an ended one left there
  --transport KIND         how the library reaches a line: pty, a pseudo-terminal behind the link
                           COMn (the default on Linux), or rfc2217, the Telnet COM port option on
                           127.0.0.1 at a free TCP port, named in the map entry rfc2217-COMn,
                           a file holding "rfc2217://127.0.0.1:PORT#SIGNATURE" (the only kind
                           on Windows)
  --no-pacing              answer at once; by default a card takes 10 bits a byte at its baud
                           rate to receive a frame and to send its answer
  --dump-pictures DIR      write each picture received to DIR/COMn-NUMBER.bin

UDP clocks:
  --udp-clock ADDR:PORT    a card clock listening on ADDR:PORT (0.0.0.0 for every address);
                           may repeat

Announcing controllers:
  --announce ADDR:PORT     where controllers send their presence datagrams (loopback only,
                           unless --allow-non-loopback is given inside a private namespace)
  --controllers N          N made-up controllers: names Sign-0001.., MACs 02-4B-54-00-00-01..,
                           LAN 10.20.0.1.., types 0,1,2,3,4,0,.., clocks at the host's time
  --controller SETTINGS    one controller: mac=02-00-00-00-00-01 (required), name=TEXT (up to 16
                           bytes) or name-hex=B1B1BEA9 (its bytes in hexadecimal), lan=A.B.C.D,
                           type=0..255, time=H:M (fixed) or clock=+MIN (host time shifted); may
                           repeat
  --interval MS            time between announcements (default 3000)
  --silent-after MS        stop announcing after MS (to show ageing); SIGUSR1 toggles silence
  --start-silent           start silent (until SIGUSR1)
  --flood RATE             also send RATE datagrams a second, cycling through distinct MACs
  --flood-macs N           distinct MACs of the flood (default 4096; 02-46-4C-00-00-01..)
  --flood-duration MS      stop the flood after MS; the line "flood done sent=N" follows

Output:
  --quiet                  a summary line every --summary-interval instead of one line per frame
                           or datagram (flood datagrams are only ever summed)
  --summary-interval MS    time between summary lines (default 1000)
  -h, --help               show this text
  --version                print the version and the licence

Every line starts with the local time HH:MM:SS.mmm, except the line "ready", printed once every
link, map entry and socket exists. SIGINT, SIGTERM or SIGHUP (on Windows Ctrl+C or closing its
console) stops cardsim and removes its links and map entries.
Examples:
  cardsim --ports /tmp/p --card COM1:address=0,baud=38400
  cardsim --card COM1:address=3,baud=9600,silent-config --card COM2:no-answer --no-pacing
  cardsim --udp-clock 127.0.0.1:59437
  cardsim --announce 127.0.0.1:8000 --controllers 3 --interval 1000 --silent-after 5000
  cardsim --announce 127.0.0.1:8000 --flood 50000 --flood-macs 4096 --flood-duration 10000 --quiet
)";
}

}  // namespace cardsim
