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
  Progress(std::FILE* stream, int total, bool terminal);
  // A picture of this number was accepted.
  void accepted(int number);
  // Ends the bar's line (terminal).
  void finish();
  double elapsedSeconds() const;
  int done() const { return done_; }

  // The bar's text for `done` of `total` after `seconds`.
  static std::string barText(int done, int total, double seconds);

 private:
  std::FILE* stream_;
  int total_;
  bool terminal_;
  int done_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace kt5200
