/*
 * Parses a steering pattern, steers the player by it through a SteeringFinger, and writes a run's
 * samples and events as JSON lines. The caller drives the script before a frame and samples the
 * report after it, both with the game time since the run began. Fractional numbers are written
 * with a fixed count of decimals, so equal runs give equal text. Lines are appended to a string
 * the caller owns, which must outlive the report.
 */
#include "game/run/run_script.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/input/touch_input.h"
#include "engine/spline/spline_tracer.h"
#include "game/core/values.h"
#include "game/core/variables.h"
#include "game/run/character.h"
#include "game/level/stocks.h"
#include "game/run/player.h"
#include "game/run/stock_board.h"

namespace {

// The weave of "sine": across most of the track and back every four seconds.
constexpr double kSinePeriod = 4.0;
// With a maxX of 5 the weave reaches 4 units to each side.
constexpr float kSineShare = 0.8f;
constexpr double kSampleInterval = 0.5;
constexpr size_t kMaxPoints = 10000;

bool ParseNumber(std::string_view text, double& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // The whole text must be used up, so "1.5s" is refused, and so is empty text. The finite test is
  // needed because from_chars accepts "inf" and "nan".
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

}  // namespace

std::string FixedText(double v, int digits) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  // "-0.000" would read as a loss of sign information nobody asked for.
  std::string s(buf);
  // With two digits, -0.001 prints as "-0.00" and loses its sign here, while "-0.01" holds a 1 and
  // keeps it.
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
  return s;
}

std::optional<SteerScript> SteerScript::Parse(std::string_view pattern, std::string& error) {
  SteerScript s;
  if (pattern == "none") return s;
  if (pattern == "sine") {
    s.kind_ = Kind::Sine;
    return s;
  }
  s.kind_ = Kind::Points;
  size_t start = 0;
  // A start equal to the size still runs once, so an empty pattern or a trailing comma gives an
  // empty item, which is refused for having no colon.
  while (start <= pattern.size()) {
    const size_t comma = pattern.find(',', start);
    const std::string_view item = pattern.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const size_t colon = item.find(':');
    double t = 0.0, x = 0.0;
    if (colon == std::string_view::npos || !ParseNumber(item.substr(0, colon), t) || !ParseNumber(item.substr(colon + 1), x) ||
        t < 0.0) {
      error = "--steer takes none, sine or a list t:x,t:x,... of times (seconds, 0 or more) and offsets; got \"" +
              std::string(item) + "\"";
      return std::nullopt;
    }
    // Equal times are accepted; the point listed later then wins in WantedAt. That function relies
    // on the times never going back.
    if (!s.points_.empty() && t < s.points_.back().first) {
      error = "--steer times must not go back; " + std::string(item) + " comes after a later time";
      return std::nullopt;
    }
    if (s.points_.size() >= kMaxPoints) {
      error = "--steer takes at most 10000 points";
      return std::nullopt;
    }
    s.points_.emplace_back(t, static_cast<float>(x));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return s;
}

std::optional<float> SteerScript::WantedAt(double t) const {
  switch (kind_) {
    case Kind::None: return std::nullopt;
    case Kind::Sine: return static_cast<float>(std::sin(t * 2.0 * M_PI / kSinePeriod));  // scaled by maxX in Drive
    case Kind::Points: {
      std::optional<float> x;
      // The last point already reached wins, with no blending between points: "1:2,3:-1" gives
      // nothing before 1 second, 2 from there on, and -1 from 3 seconds.
      for (const auto& [time, offset] : points_)
        if (time <= t) x = offset;
      return x;
    }
  }
  return std::nullopt;
}

void SteerScript::Drive(Player& player, engine::TouchInput& touch, double t) {
  // The call that presses does not steer; aiming starts with the next one. The pattern "none"
  // presses too, since its wanted offset is asked for only after this block.
  if (!finger_.IsDown()) {
    // The press comes once the player takes touches (its start routine ends a few frames in).
    if (player.InputAllowed() || player.State() != GameState::Start) finger_.Press(touch);
    return;
  }
  std::optional<float> wanted = WantedAt(t);
  if (!wanted || !player.variables) return;
  if (kind_ == Kind::Sine) *wanted *= player.variables->player.maxX * kSineShare;
  finger_.AimFor(player, touch, *wanted);
}

void SteerScript::Release(engine::TouchInput& touch) { finger_.Release(touch); }

// Gives -1 when the player has no follower or runs on a path that is not in the list.
int RunReport::SegmentIndex(const Player& player) const {
  const engine::SplineFollower* f = player.Follower();
  for (size_t i = 0; i < segments_.size(); ++i)
    if (f && segments_[i] == f->Path()) return static_cast<int>(i);
  return -1;
}

void RunReport::Sample(const Player& player, double t) {
  const Character* c = player.GetCharacter();
  const int outfit = c ? c->OutfitIndex() : -1;
  // The initial -2 means that nothing was sampled yet, as -1 already stands for a player without a
  // character. The first sample therefore sets the outfit without reporting a change.
  if (lastOutfit_ != -2 && outfit != lastOutfit_) Event(player, t, "outfit");
  lastOutfit_ = outfit;
  // The small tolerance keeps a sample due at 0.5 from slipping a frame when the summed frame
  // times read 0.4999999999. The due time advances by whole intervals, not from t, so late frames
  // do not make the samples drift.
  if (t + 1e-9 < nextSample_) return;
  nextSample_ += kSampleInterval;
  const engine::SplineFollower* f = player.Follower();
  Line("{\"t\":" + FixedText(t, 2) + ",\"segment\":" + std::to_string(SegmentIndex(player)) +
       ",\"percent\":" + FixedText(f ? f->Percent() : 0.0, 4) + ",\"x\":" + FixedText(f ? f->MotionOffset().x : 0.0f, 3) +
       ",\"wealth\":" + FixedText(player.Earnings(), 2) + ",\"notes\":" + std::to_string(player.StackHeight()) +
       ",\"outfit\":" + std::to_string(outfit) + ",\"state\":\"" + GameStateName(static_cast<int>(player.State())) + "\"}");
}

void RunReport::Event(const Player& player, double t, std::string_view event) {
  std::string line = "{\"t\":" + FixedText(t, 2) + ",\"event\":\"";
  std::string_view detail;
  // Text after the first colon becomes the cause: "fell:water" is written as event "fell" with
  // cause "water".
  const size_t colon = event.find(':');
  if (colon != std::string_view::npos) {
    detail = event.substr(colon + 1);
    event = event.substr(0, colon);
  }
  line += std::string(event) + "\"";
  if (!detail.empty()) line += ",\"cause\":\"" + std::string(detail) + "\"";
  line += ",\"segment\":" + std::to_string(SegmentIndex(player)) + ",\"wealth\":" + FixedText(player.Earnings(), 2);
  if (event == "outfit") line += ",\"outfit\":" + std::to_string(player.Level());
  Line(line + "}");
}

namespace {
// Content names (companies) go into the report as JSON strings.
std::string Quoted(std::string_view text) {
  std::string q = "\"";
  for (char c : text) {
    // Quotes and backslashes are escaped and control characters dropped, so a name cannot break
    // the JSON or split its line.
    if (c == '"' || c == '\\') q += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) q += c;
  }
  return q + "\"";
}
}  // namespace

void RunReport::Stock(const Player& player, double t, const StockPlay& play, StockPlayStep step) {
  // Any step other than Publishing writes the line, so wealthBefore is right only if Publishing
  // came first for the same play.
  if (step == StockPlayStep::Publishing) {
    wealthBeforeStock_ = player.Earnings();
    return;
  }
  const std::string_view company = play.stock ? std::string_view(play.stock->company) : std::string_view();
  Line("{\"t\":" + FixedText(t, 2) + ",\"event\":\"stock\",\"segment\":" + std::to_string(SegmentIndex(player)) +
       ",\"company\":" + Quoted(company) + ",\"duration\":" + FixedText(play.duration, 2) + ",\"result\":" +
       FixedText(play.result, 2) + ",\"wealthBefore\":" + FixedText(wealthBeforeStock_, 2) +
       ",\"wealthAfter\":" + FixedText(player.Earnings(), 2) + "}");
}

void RunReport::Encounter(const Player& player, double t, const ::Encounter& e) {
  const MoneyPile* pile = player.moneyPile.Get();
  Line("{\"t\":" + FixedText(t, 2) + ",\"event\":\"encounter\",\"kind\":\"" + std::string(e.kind) +
       "\",\"amount\":" + FixedText(e.amount, 2) + ",\"wealth\":" + FixedText(player.Earnings(), 2) + ",\"tag\":" +
       Quoted(e.tag) + ",\"notes\":" + std::to_string(pile ? pile->WantedCount() : 0) +
       ",\"segment\":" + std::to_string(SegmentIndex(player)) + "}");
}

void RunReport::Design(double t, const std::string& name) {
  Line("{\"t\":" + FixedText(t, 2) + ",\"event\":\"design\",\"name\":" + Quoted(name) + "}");
}

void RunReport::Line(const std::string& text) {
  // Without an output string the report stays silent.
  if (out_) *out_ += text + "\n";
}

const char* GameStateName(int state) { return ToString(static_cast<GameState>(state)); }
