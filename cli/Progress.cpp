#include "cli/Progress.h"

namespace kt5200 {

namespace {

double rate(int done, double seconds) { return seconds > 0 ? done / seconds : 0.0; }

}  // namespace

Progress::Progress(std::FILE* stream, int total, bool terminal)
    : stream_(stream), total_(total), terminal_(terminal), start_(std::chrono::steady_clock::now()) {
  if (terminal_) {
    std::fputs(barText(0, total_, 0.0).c_str(), stream_);
    std::fflush(stream_);
    drawn_ = true;
  }
}

double Progress::elapsedSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::string Progress::barText(int done, int total, double seconds) {
  constexpr int kWidth = 30;
  const int filled = total > 0 ? done * kWidth / total : kWidth;
  std::string bar = "\r[" + std::string(static_cast<size_t>(filled), '#') +
                    std::string(static_cast<size_t>(kWidth - filled), '.') + "] ";
  char text[96];
  std::snprintf(text, sizeof text, "%d/%d pictures  %.1f s  %.1f pictures/s", done, total, seconds,
                rate(done, seconds));
  return bar + text;
}

void Progress::accepted(int number) {
  ++done_;
  const double seconds = elapsedSeconds();
  char text[128];
  if (terminal_) {
    std::fputs(barText(done_, total_, seconds).c_str(), stream_);
  } else {
    std::snprintf(text, sizeof text, "picture %d sent (%d of %d, %.1f s, %.1f pictures/s)\n", number, done_, total_,
                  seconds, rate(done_, seconds));
    std::fputs(text, stream_);
  }
  std::fflush(stream_);
}

void Progress::finish() {
  if (terminal_ && drawn_) {
    std::fputc('\n', stream_);
    std::fflush(stream_);
    drawn_ = false;
  }
}

}  // namespace kt5200
