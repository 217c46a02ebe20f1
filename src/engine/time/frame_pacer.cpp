#include "engine/time/frame_pacer.h"

#include <algorithm>
#include <cmath>

namespace engine {

FramePacer::FramePacer(double refreshHz)
    : period_(1.0 / (std::isfinite(refreshHz) && refreshHz > 0.0 ? refreshHz : kFallbackRefreshHz)) {}

double FramePacer::AfterSwap(double now) {
  if (started_) {
    const double wait = next_ - now;
    if (wait > period_ * kOnTimeFraction) {
      next_ += period_;
      return std::min(wait, period_);
    }
  }
  // First frame, on time or late (vsync did the waiting, or the frame was slow): count anew.
  started_ = true;
  next_ = now + period_;
  return 0.0;
}

}  // namespace engine
