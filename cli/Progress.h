// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Progress of a picture download: on a terminal one line redrawn in place (a
// bar, pictures sent of total, elapsed time, rate); elsewhere one plain line
// per picture.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace kt5200 {

class Progress {
 public:
  // `bar`: the terminal to draw the bar on (null: none); with `lines`, each
  // picture also gets a plain line on stdout (for a pipe or a file).
  Progress(std::FILE* bar, bool lines, int total);
  // A picture of this number was accepted.
  void accepted(int number);
  // Ends the bar's line (terminal), so that what follows starts a line of its own.
  void finish();
  double elapsedSeconds() const;
  int done() const { return done_; }
  // The numbers of the first and last picture accepted (0 when none was).
  int firstNumber() const { return first_; }
  int lastNumber() const { return last_; }

  // The bar's text for `done` of `total` after `seconds`; the bar is never
  // fuller than full, whatever `done` is.
  static std::string barText(int done, int total, double seconds);

 private:
  std::FILE* bar_;
  bool lines_;
  int total_;
  int done_ = 0;
  int first_ = 0;
  int last_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace kt5200
