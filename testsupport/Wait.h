// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

// Asks `condition` every few milliseconds until it holds or `deadline` has
// passed; returns its last answer. The deadline is a bound for a busy machine,
// never a figure a test measures.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = std::chrono::seconds(10));

}  // namespace testsupport
