// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A serial line carried over TCP with the Telnet COM port option (RFC 2217): the byte stream with
// its Telnet commands, and the option's subnegotiations that set the line's rate and framing.
// Linked by the controller library (the client) and by cardsim (the server), so both sides speak
// one definition. No I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace panelcore::wire::telnet {

constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

// Options a serial line over Telnet uses.
constexpr uint8_t kBinary = 0;
constexpr uint8_t kSuppressGoAhead = 3;
constexpr uint8_t kComPortOption = 44;

// COM port option commands as the client sends them; the server answers each with 100 added.
enum ComCommand : uint8_t {
  kSignature = 0,
  kSetBaudRate = 1,
  kSetDataSize = 2,
  kSetParity = 3,
  kSetStopSize = 4,
  kSetControl = 5,
  kNotifyLineState = 6,
  kNotifyModemState = 7,
  kFlowControlSuspend = 8,
  kFlowControlResume = 9,
  kSetLineStateMask = 10,
  kSetModemStateMask = 11,
  kPurgeData = 12,
};
constexpr uint8_t kServerOffset = 100;

// Values of SET-PARITY and SET-STOPSIZE.
constexpr uint8_t kParityNone = 1;
constexpr uint8_t kStopOne = 1;
// SET-CONTROL: no flow control.
constexpr uint8_t kControlNoFlow = 1;
// PURGE-DATA: the receive buffer, the transmit buffer, both.
constexpr uint8_t kPurgeReceive = 1;
constexpr uint8_t kPurgeTransmit = 2;
constexpr uint8_t kPurgeBoth = 3;

// Longest subnegotiation kept; a longer one is dropped whole (a signature text is the longest
// one either side sends).
constexpr std::size_t kMaxSubnegotiation = 128;

struct Command {
  uint8_t verb = 0;            // kWill, kWont, kDo, kDont or kSb (other two-byte commands are dropped)
  uint8_t option = 0;          // the option negotiated, or the subnegotiation's option
  std::vector<uint8_t> value;  // kSb only: the bytes after the option, unescaped
};

// Splits a Telnet byte stream into data and commands, across reads of any size.
class Reader {
 public:
  // Appends the data bytes of `data` to `out` and stops after the first complete command, which it
  // appends to `commands`. Returns the bytes taken (all of them when no command completed), so a
  // caller that loops sees data and commands in the order they came.
  std::size_t feed(const uint8_t* data, std::size_t length, std::vector<uint8_t>& out, std::vector<Command>& commands);
  // Bytes of commands dropped so far (unknown two-byte commands, overlong or broken subnegotiations).
  std::size_t dropped() const { return dropped_; }

 private:
  enum class State { Data, Iac, Verb, Sub, SubIac };
  State state_ = State::Data;
  uint8_t verb_ = 0;
  bool subTooLong_ = false;
  std::vector<uint8_t> sub_;
  std::size_t dropped_ = 0;
};

// The state of the options on one connection. Each side takes the options it knows and refuses the
// rest; a state changes only on a request that changes it, and each change is answered once, so
// two sides never answer each other in a loop (the rule of RFC 1143, for sides that never ask
// for what they have refused).
class Negotiation {
 public:
  // `ours`: options this side agrees to do (answers DO with WILL); `theirs`: options it agrees
  // that the other side does (answers WILL with DO).
  Negotiation(std::vector<uint8_t> ours, std::vector<uint8_t> theirs)
      : ours_(std::move(ours)), theirs_(std::move(theirs)) {}
  // Takes a WILL, WONT, DO or DONT and appends the answer, if one is due, to `reply`.
  void handle(const Command& command, std::vector<uint8_t>& reply);
  // Asks for an option (WILL or DO) and counts it as agreed from now on; a refusal takes it back.
  void ask(uint8_t verb, uint8_t option, std::vector<uint8_t>& out);
  bool weDo(uint8_t option) const;
  bool theyDo(uint8_t option) const;
  // True once the other side has refused an option this side asked for.
  bool refused(uint8_t option) const;

 private:
  std::vector<uint8_t> ours_, theirs_;
  std::vector<uint8_t> weDo_, theyDo_, refused_;
};

// Data bytes as they go on the stream (IAC doubled), appended to `out`.
void appendData(const uint8_t* data, std::size_t length, std::vector<uint8_t>& out);
// IAC verb option.
void appendNegotiation(uint8_t verb, uint8_t option, std::vector<uint8_t>& out);
// IAC SB COM-PORT-OPTION command value IAC SE, the value's IAC bytes doubled.
void appendComCommand(uint8_t command, const std::vector<uint8_t>& value, std::vector<uint8_t>& out);

// The 4-byte big-endian value of SET-BAUDRATE.
std::vector<uint8_t> baudValue(uint32_t baud);
// The rate in a SET-BAUDRATE value; nothing unless it has 4 bytes.
std::optional<uint32_t> baudOf(const std::vector<uint8_t>& value);

// The file of the ports folder that holds the map entry of the line `portName` ("COM1"):
// "rfc2217-COM1". Not "COM1" itself, which Windows takes for its device of that name, whatever
// folder and extension come with it.
std::string mapEntryFileName(const std::string& portName);

// A simulator's line as the per-user ports map names it: "rfc2217://127.0.0.1:PORT#SIGNATURE",
// where SIGNATURE is the text the line's server gives for SIGNATURE and names that one run of it.
struct MapEntry {
  std::string host;  // dotted IPv4, always in 127.0.0.0/8
  uint16_t port = 0;
  std::string signature;
  std::string text() const;
};
// Refuses anything but that form: another host than a loopback address, a port outside
// 1..65535, a signature that is empty, over 64 bytes or holds other than letters, digits and '-'.
std::optional<MapEntry> parseMapEntry(const std::string& text);

}  // namespace panelcore::wire::telnet
