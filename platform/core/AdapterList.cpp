// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AdapterList.h"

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

}  // namespace platform
