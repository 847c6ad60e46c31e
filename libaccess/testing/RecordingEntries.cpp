// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "RecordingEntries.h"

#include <cassert>
#include <cstdlib>
#include <utility>

namespace libaccess::testing {

namespace {

RecordingEntries* g_current = nullptr;

int32_t PXAPI comInitial(int32_t slot, int32_t port, int32_t baud, int32_t timeout, int32_t retries, int32_t address) {
  return RecordingEntries::current().record({"PX_ComInitial", {slot, port, baud, timeout, retries, address}, {}, {}});
}
int32_t PXAPI netInitial(int32_t slot, const char* text, const char* ip, int32_t a, int32_t b, int32_t port) {
  return RecordingEntries::current().record(
      {"PX_NetInitial", {slot, a, b, port}, {text ? text : "<null>", ip ? ip : "<null>"}, {}});
}
int32_t PXAPI closeSlot(int32_t slot) { return RecordingEntries::current().record({"PX_Close", {slot}, {}, {}}); }
int32_t PXAPI getClock(int32_t slot, uint8_t*) {
  return RecordingEntries::current().record({"PX_GetClock", {slot}, {}, {}});
}
int32_t PXAPI setClock(int32_t slot) { return RecordingEntries::current().record({"PX_SetClock", {slot}, {}, {}}); }
int32_t PXAPI setLedNum(int32_t slot, int32_t address) {
  return RecordingEntries::current().record({"PX_SetLEDNum", {slot, address}, {}, {}});
}
int32_t PXAPI getSysConfig(int32_t slot, uint8_t* block, int32_t length) {
  RecordingEntries& rec = RecordingEntries::current();
  const int32_t result = rec.record({"PX_GetSysConfig", {slot, length}, {}, {}});
  if (result != 0 && rec.fillSysConfig && block) rec.fillSysConfig(block, length);
  return result;
}
int32_t PXAPI sendSysConfig(int32_t slot, uint8_t* block, int32_t length) {
  std::vector<uint8_t> data;
  if (block && length > 0) data.assign(block, block + length);
  return RecordingEntries::current().record({"PX_SendSysConfig", {slot, length}, {}, std::move(data)});
}
int32_t PXAPI sendPicture(int32_t slot, int32_t number, uint8_t* buffer, int32_t length) {
  std::vector<uint8_t> data;
  if (buffer && length > 0) data.assign(buffer, buffer + length);
  return RecordingEntries::current().record({"PX_SendPicture", {slot, number, length}, {}, std::move(data)});
}
// Stands in for every resolved name that nothing calls.
extern "C" void uncalled() { std::abort(); }

}  // namespace

RecordingEntries::RecordingEntries() {
  assert(!g_current && "one RecordingEntries at a time");
  g_current = this;
  defaults_ = {{"PX_ComInitial", 0},   {"PX_NetInitial", 0},    {"PX_Close", 0},
               {"PX_GetClock", 1},     {"PX_SetClock", 1},      {"PX_SetLEDNum", 1},
               {"PX_GetSysConfig", 1}, {"PX_SendSysConfig", 1}, {"PX_SendPicture", 1}};
  const NameTable all = boundEntryNames();
  for (std::size_t i = 0; i < all.count; ++i)
    setSlotAddress(table_, all.entries[i], reinterpret_cast<void*>(&uncalled));
  table_.PX_ComInitial = &comInitial;
  table_.PX_NetInitial = &netInitial;
  table_.PX_Close = &closeSlot;
  table_.PX_GetClock = &getClock;
  table_.PX_SetClock = &setClock;
  table_.PX_SetLEDNum = &setLedNum;
  table_.PX_GetSysConfig = &getSysConfig;
  table_.PX_SendSysConfig = &sendSysConfig;
  table_.PX_SendPicture = &sendPicture;
}

RecordingEntries::~RecordingEntries() { g_current = nullptr; }

RecordingEntries& RecordingEntries::current() {
  assert(g_current);
  return *g_current;
}

bool RecordingEntries::BindControllerLibrary() {
  ++bindCalls;
  bound_ = bindResult;
  return bindResult;
}

const EntryTable& RecordingEntries::entries() const { return bound_ ? table_ : empty_; }

void RecordingEntries::script(const std::string& op, std::vector<int32_t> results) {
  auto& q = scripted_[op];
  for (int32_t r : results) q.push_back(r);
}

void RecordingEntries::setDefault(const std::string& op, int32_t result) { defaults_[op] = result; }

std::vector<std::string> RecordingEntries::ops() const {
  std::vector<std::string> out;
  for (const Call& c : calls) out.push_back(c.op);
  return out;
}

int RecordingEntries::count(const std::string& op) const {
  int n = 0;
  for (const Call& c : calls) n += c.op == op;
  return n;
}

int32_t RecordingEntries::record(Call call) {
  calls.push_back(std::move(call));
  const Call& c = calls.back();
  const int32_t slot = c.args.empty() ? -1 : c.args[0];
  const bool opening = c.op == "PX_ComInitial" || c.op == "PX_NetInitial";
  int32_t result = 0;
  if (opening || c.op == "PX_Close" || open_.count(slot)) {
    result = defaults_[c.op];
    auto& q = scripted_[c.op];
    if (!q.empty()) {
      result = q.front();
      q.pop_front();
    }
  }
  // As the library: an open closes the slot's old connection first; a slot
  // that is not open answers nothing.
  if (opening || c.op == "PX_Close") open_.erase(slot);
  if (opening && result == 0) open_.insert(slot);
  if (onCall) onCall(c);
  return result;
}

}  // namespace libaccess::testing
