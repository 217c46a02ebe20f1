// Frame pacing for a window: keeps frames from coming back faster than the display refreshes
// when vsync is not in effect (a virtual X server ignores the swap interval, and the loop would
// otherwise spin on every core). With working vsync the swap itself waits, frames arrive about
// one refresh apart, and the pacer asks for no sleep.
// May include the engine; never game/.
// State: one per window loop; times are seconds of any steady clock.
#pragma once

namespace engine {

class FramePacer {
 public:
  static constexpr double kFallbackRefreshHz = 60.0;
  // A frame that comes back this close to its deadline (a fraction of the period) is on time:
  // vsync's own jitter must not add sleeps.
  static constexpr double kOnTimeFraction = 0.1;

  // refreshHz: the display's refresh; 0, negative or not a number means unknown (60).
  explicit FramePacer(double refreshHz);

  // Call right after each swap with the time now; returns the seconds to sleep before the next
  // frame starts (0 when the frame was on time or late).
  double AfterSwap(double now);

  double Period() const { return period_; }

 private:
  double period_;
  double next_ = 0.0;  // when the next frame is due; set by the first swap
  bool started_ = false;
};

}  // namespace engine
