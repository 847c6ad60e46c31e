// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A recording fake of the controller library for tests of the windows: an entry
// table of functions in test code that record every call and return scripted
// results. One instance is current at a time (the entries are plain C function
// pointers and cannot carry a context).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "libaccess/Binder.h"

namespace libaccess::testing {

struct Call {
  std::string op;                  // "PX_ComInitial", ...
  std::vector<int32_t> args;       // the integer arguments, in order (buffers and texts left out)
  std::vector<std::string> texts;  // text arguments, in order (PX_NetInitial)
  std::vector<uint8_t> data;       // bytes sent (PX_SendSysConfig, PX_SendPicture)
};

class RecordingEntries final : public ControllerAccess {
 public:
  RecordingEntries();
  ~RecordingEntries() override;
  RecordingEntries(const RecordingEntries&) = delete;
  RecordingEntries& operator=(const RecordingEntries&) = delete;

  // The bind step: counts calls and returns bindResult. After a failed bind the
  // entry table is empty, as with the real binder.
  bool bindResult = true;
  int bindCalls = 0;
  bool BindControllerLibrary() override;
  const EntryTable& entries() const override;

  // Results: the next scripted one for the operation, else its default.
  // Defaults: every open succeeds (0), every query and transfer succeeds (1).
  // As with the library, an operation on a slot that is not open (never
  // opened, its last open failed, or closed since) gives 0 and takes no
  // scripted result; an open closes the slot's old connection first.
  void script(const std::string& op, std::vector<int32_t> results);
  void setDefault(const std::string& op, int32_t result);

  // What the card writes into the block on PX_GetSysConfig (when the result is
  // non-zero). Default: leaves the block as the caller filled it.
  std::function<void(uint8_t* block, int32_t length)> fillSysConfig;
  // Called after each call has been recorded, before its result is returned.
  std::function<void(const Call&)> onCall;

  std::vector<Call> calls;
  std::vector<std::string> ops() const;
  int count(const std::string& op) const;
  void clearCalls() { calls.clear(); }

  // Used by the recorded functions.
  static RecordingEntries& current();
  int32_t record(Call call);

 private:
  std::map<std::string, std::deque<int32_t>> scripted_;
  std::map<std::string, int32_t> defaults_;
  std::set<int32_t> open_;  // slots opened and not closed since
  EntryTable table_;
  EntryTable empty_;
  bool bound_ = false;
};

}  // namespace libaccess::testing
