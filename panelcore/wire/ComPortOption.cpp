// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panelcore/wire/ComPortOption.h"

namespace panelcore::wire::telnet {

namespace {

// Four decimal parts 0..255 and nothing else; the first part, or nothing.
std::optional<unsigned> firstPartOfDottedQuad(const std::string& text) {
  unsigned parts = 0, first = 0, value = 0, digits = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      if (digits == 0 || digits > 3 || value > 255) return std::nullopt;
      if (parts == 0) first = value;
      ++parts;
      value = digits = 0;
    } else if (text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (parts != 4) return std::nullopt;
  return first;
}

}  // namespace

std::size_t Reader::feed(const uint8_t* data, std::size_t length, std::vector<uint8_t>& out,
                         std::vector<Command>& commands) {
  const std::size_t before = commands.size();
  for (std::size_t i = 0; i < length; ++i) {
    if (commands.size() != before) return i;
    const uint8_t b = data[i];
    switch (state_) {
      case State::Data:
        if (b == kIac) {
          state_ = State::Iac;
        } else {
          out.push_back(b);
        }
        break;
      case State::Iac:
        if (b == kIac) {
          out.push_back(b);
          state_ = State::Data;
        } else if (b == kWill || b == kWont || b == kDo || b == kDont) {
          verb_ = b;
          state_ = State::Verb;
        } else if (b == kSb) {
          sub_.clear();
          subTooLong_ = false;
          state_ = State::Sub;
        } else {
          dropped_ += 2;  // NOP, go ahead, break and the like: nothing a serial line needs
          state_ = State::Data;
        }
        break;
      case State::Verb:
        commands.push_back({verb_, b, {}});
        state_ = State::Data;
        break;
      case State::Sub:
        if (b == kIac) {
          state_ = State::SubIac;
        } else if (sub_.size() < kMaxSubnegotiation) {
          sub_.push_back(b);
        } else {
          subTooLong_ = true;
        }
        break;
      case State::SubIac:
        if (b == kIac) {
          if (sub_.size() < kMaxSubnegotiation) {
            sub_.push_back(b);
          } else {
            subTooLong_ = true;
          }
          state_ = State::Sub;
        } else if (b == kSe) {
          if (!subTooLong_ && !sub_.empty()) {
            commands.push_back({kSb, sub_[0], std::vector<uint8_t>(sub_.begin() + 1, sub_.end())});
          } else {
            dropped_ += sub_.size() + 4;
          }
          sub_.clear();
          state_ = State::Data;
        } else {
          // A subnegotiation cut short by another command: the subnegotiation is dropped and the
          // command after it read as one.
          dropped_ += sub_.size() + 2;
          sub_.clear();
          state_ = State::Iac;
          --i;
        }
        break;
    }
  }
  return length;
}

namespace {

bool holds(const std::vector<uint8_t>& set, uint8_t option) {
  for (const uint8_t o : set) {
    if (o == option) return true;
  }
  return false;
}

void put(std::vector<uint8_t>& set, uint8_t option, bool on) {
  if (on == holds(set, option)) return;
  if (on) {
    set.push_back(option);
  } else {
    for (auto it = set.begin(); it != set.end(); ++it) {
      if (*it == option) {
        set.erase(it);
        break;
      }
    }
  }
}

}  // namespace

void Negotiation::handle(const Command& c, std::vector<uint8_t>& reply) {
  const bool aboutUs = c.verb == kDo || c.verb == kDont;
  const bool wanted = c.verb == kDo || c.verb == kWill;
  std::vector<uint8_t>& state = aboutUs ? weDo_ : theyDo_;
  const bool known = holds(aboutUs ? ours_ : theirs_, c.option);
  if (!wanted) {
    if (holds(state, c.option)) {
      put(state, c.option, false);
      appendNegotiation(aboutUs ? kWont : kDont, c.option, reply);
    }
    put(refused_, c.option, true);
    return;
  }
  if (holds(state, c.option)) return;  // agreed already (or the answer to our own request)
  if (known) {
    put(state, c.option, true);
    appendNegotiation(aboutUs ? kWill : kDo, c.option, reply);
  } else {
    appendNegotiation(aboutUs ? kWont : kDont, c.option, reply);
  }
}

void Negotiation::ask(uint8_t verb, uint8_t option, std::vector<uint8_t>& out) {
  put(verb == kWill ? weDo_ : theyDo_, option, true);
  appendNegotiation(verb, option, out);
}

bool Negotiation::weDo(uint8_t option) const { return holds(weDo_, option); }
bool Negotiation::theyDo(uint8_t option) const { return holds(theyDo_, option); }
bool Negotiation::refused(uint8_t option) const { return holds(refused_, option); }

void appendData(const uint8_t* data, std::size_t length, std::vector<uint8_t>& out) {
  for (std::size_t i = 0; i < length; ++i) {
    out.push_back(data[i]);
    if (data[i] == kIac) out.push_back(kIac);
  }
}

void appendNegotiation(uint8_t verb, uint8_t option, std::vector<uint8_t>& out) {
  out.insert(out.end(), {kIac, verb, option});
}

void appendComCommand(uint8_t command, const std::vector<uint8_t>& value, std::vector<uint8_t>& out) {
  out.insert(out.end(), {kIac, kSb, kComPortOption});
  appendData(&command, 1, out);
  appendData(value.data(), value.size(), out);
  out.insert(out.end(), {kIac, kSe});
}

std::vector<uint8_t> baudValue(uint32_t baud) {
  return {static_cast<uint8_t>(baud >> 24), static_cast<uint8_t>(baud >> 16), static_cast<uint8_t>(baud >> 8),
          static_cast<uint8_t>(baud)};
}

std::optional<uint32_t> baudOf(const std::vector<uint8_t>& value) {
  if (value.size() != 4) return std::nullopt;
  return static_cast<uint32_t>(value[0]) << 24 | static_cast<uint32_t>(value[1]) << 16 |
         static_cast<uint32_t>(value[2]) << 8 | value[3];
}

std::string mapEntryFileName(const std::string& portName) { return "rfc2217-" + portName; }

std::string MapEntry::text() const { return "rfc2217://" + host + ":" + std::to_string(port) + "#" + signature; }

std::optional<MapEntry> parseMapEntry(const std::string& text) {
  const std::string scheme = "rfc2217://";
  if (text.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
  const std::size_t colon = text.find(':', scheme.size());
  const std::size_t hash = text.find('#', scheme.size());
  if (colon == std::string::npos || hash == std::string::npos || hash < colon) return std::nullopt;
  MapEntry entry;
  entry.host = text.substr(scheme.size(), colon - scheme.size());
  if (firstPartOfDottedQuad(entry.host) != 127u) return std::nullopt;
  const std::string port = text.substr(colon + 1, hash - colon - 1);
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const unsigned long number = std::stoul(port);
  if (number < 1 || number > 65535) return std::nullopt;
  entry.port = static_cast<uint16_t>(number);
  entry.signature = text.substr(hash + 1);
  if (entry.signature.empty() || entry.signature.size() > 64) return std::nullopt;
  for (const char c : entry.signature) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return std::nullopt;
  }
  return entry;
}

}  // namespace panelcore::wire::telnet
