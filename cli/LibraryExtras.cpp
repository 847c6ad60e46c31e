// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/LibraryExtras.h"

#include "libaccess/ControllerApi.h"

namespace kt5200 {

std::string comInitialError(libaccess::DynamicLibrary::Handle handle, int32_t slot) {
  const auto reason = resolveEntry<PX_ComInitialError_t>(handle, "PX_ComInitialError");
  if (!reason) return {};
  char text[512] = {};
  const int32_t length = reason(slot, text, static_cast<int32_t>(sizeof text));
  if (length <= 0 || length >= static_cast<int32_t>(sizeof text)) return {};
  return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace kt5200
