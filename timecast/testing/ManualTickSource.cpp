#include "ManualTickSource.h"

namespace timecast::testing {

void ManualTickSource::start(int intervalMs) {
  intervalsSet.append(intervalMs);
  interval_ = intervalMs;
  active_ = true;
}

void ManualTickSource::setInterval(int intervalMs) {
  intervalsSet.append(intervalMs);
  interval_ = intervalMs;
}

}  // namespace timecast::testing
