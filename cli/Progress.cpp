// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/Progress.h"

#include <algorithm>

#include "cli/Output.h"

namespace kt5200 {

namespace {

double rate(int done, double seconds) { return seconds > 0 ? done / seconds : 0.0; }

}  // namespace

Progress::Progress(std::FILE* bar, bool lines, int total)
    : bar_(bar), lines_(lines), total_(total), start_(std::chrono::steady_clock::now()) {
  if (bar_) {
    std::fputs(barText(0, total_, 0.0).c_str(), bar_);
    std::fflush(bar_);
    drawn_ = true;
  }
}

double Progress::elapsedSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::string Progress::barText(int done, int total, double seconds) {
  constexpr int kWidth = 30;
  const int shown = std::max(done, 0);
  const int filled =
      total > 0 ? std::min(kWidth, static_cast<int>(static_cast<long long>(shown) * kWidth / total)) : kWidth;
  std::string bar = "\r[" + std::string(static_cast<size_t>(filled), '#') +
                    std::string(static_cast<size_t>(kWidth - filled), '.') + "] ";
  char text[96];
  std::snprintf(text, sizeof text, "%d/%d pictures  %.1f s  %.1f pictures/s", shown, total, seconds,
                rate(shown, seconds));
  return bar + text;
}

void Progress::accepted(int number) {
  ++done_;
  if (first_ == 0) first_ = number;
  last_ = number;
  const double seconds = elapsedSeconds();
  if (bar_) {
    std::fputs(barText(done_, total_, seconds).c_str(), bar_);
    std::fflush(bar_);
  }
  if (lines_) {
    char text[128];
    std::snprintf(text, sizeof text, "picture %d sent (%d of %d, %.1f s, %.1f pictures/s)", number, done_, total_,
                  seconds, rate(done_, seconds));
    printLine(text);
  }
}

void Progress::finish() {
  if (bar_ && drawn_) {
    std::fputc('\n', bar_);
    std::fflush(bar_);
    drawn_ = false;
  }
}

}  // namespace kt5200
