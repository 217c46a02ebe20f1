#include "sdk/simulator.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "sdk/callback_queue.h"
#include "sdk/session.h"

namespace sdk {
namespace detail {

// Enough to read back what a run reported; the file keeps everything.
constexpr size_t kKeptEvents = 4096;

namespace {

// Frame times add up with rounding; a wait of 0.5 s must end on the 30th frame of 1/60 s.
constexpr double kTimeSlack = 1e-6;

// FNV-1a: a stable hash of the placement name, so its generator is the same on every machine.
uint64_t NameHash(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

double Slot::Draw() {
  // splitmix64
  uint64_t z = (rng += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

Slot& Session::SlotOf(std::string_view placement) {
  auto it = slots.find(placement);
  if (it != slots.end()) return it->second;
  Slot s;
  s.rng = NameHash(placement) ^ (static_cast<uint64_t>(config.seed) << 32 | config.seed);
  return slots.emplace(std::string(placement), s).first->second;
}

bool Session::Ready(std::string_view placement) {
  Slot& s = SlotOf(placement);
  if (s.filled || s.showing) return s.filled && !s.showing;
  const PlacementBehaviour& b = config.Behaviour(placement);
  if (!b.ready) return false;
  // Each finished load attempt fills or starts the next; an instant load draws once per query.
  while (now + kTimeSlack >= s.loadStartedAt + b.loadSeconds) {
    if (s.Draw() < b.fillRate) {
      s.filled = true;
      break;
    }
    if (b.loadSeconds <= 0.0f) break;
    s.loadStartedAt += b.loadSeconds;
  }
  return s.filled;
}

void Session::ShowLoadedNatives() {
  for (auto it = wantedNatives.begin(); it != wantedNatives.end();) {
    if (!Ready(it->first)) {
      ++it;
      continue;
    }
    natives[it->first] = it->second;
    EventLine("ad_result").Field("ad", it->first).Field("reason", "shown").Number("result", Success).Write();
    it = wantedNatives.erase(it);
  }
}

Session& TheSession() {
  static Session s;
  return s;
}

}  // namespace detail

using detail::TheSession;

void Simulator::Start(SdkConfig config, SdkSession session) {
  Reset();
  detail::Session& s = TheSession();
  s.config = std::move(config);
  s.session = std::move(session);
  s.channel = s.session.channel.empty() ? s.config.channel : s.session.channel;
  if (!s.session.eventLog.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(s.session.eventLog.parent_path(), ec);
    s.log = std::fopen(s.session.eventLog.string().c_str(), "ab");
    if (!s.log)
      engine::log::Warning("SDK: cannot write the event log {}; events are not recorded",
                           s.session.eventLog.string());
  }
  EventLine("session").Field("channel", s.channel).Number("seed", s.config.seed).Write();
}

void Simulator::Reset() {
  detail::Session& s = TheSession();
  if (s.log) std::fclose(s.log);
  s = detail::Session{};
}

void Simulator::Advance(double seconds) {
  detail::Session& s = TheSession();
  s.now += std::max(0.0, seconds);
  // Due ads leave in the order they fall due (a failure at once before an earlier video's end).
  std::stable_sort(s.pending.begin(), s.pending.end(),
                   [](const detail::Pending& a, const detail::Pending& b) { return a.dueAt < b.dueAt; });
  size_t done = 0;
  for (; done < s.pending.size() && s.pending[done].dueAt <= s.now + detail::kTimeSlack; ++done) {
    detail::Pending& p = s.pending[done];
    EventLine line(p.placement.empty() ? "config_result" : "ad_result");
    if (!p.placement.empty()) {
      s.SlotOf(p.placement).showing = false;
      s.SlotOf(p.placement).loadStartedAt = s.now;  // the next ad loads once this one is gone
      line.Field("ad", p.placement);
    }
    line.Field("reason", p.reason);
    if (p.answered) line.Number("result", p.result);
    line.Write();
    if (p.answered && p.callback) sdk::CallbackQueue::Post([cb = std::move(p.callback), r = p.result] { cb(r); });
  }
  s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(done));
  s.ShowLoadedNatives();
  s.hasPlaying = false;
  for (const detail::Pending& p : s.pending)
    if (p.length > 0.0 && !p.placement.empty() && !s.hasPlaying) {
      s.playing = PlayingAd{p.placement, s.now - p.startedAt, p.length};
      s.hasPlaying = true;
    }
}

double Simulator::Now() { return TheSession().now; }
const SdkConfig& Simulator::Config() { return TheSession().config; }
const std::string& Simulator::Channel() {
  detail::Session& s = TheSession();
  if (s.channel.empty()) s.channel = s.config.channel;
  return s.channel;
}
const std::vector<std::string>& Simulator::Events() { return TheSession().events; }
const PlayingAd* Simulator::Playing() { return TheSession().hasPlaying ? &TheSession().playing : nullptr; }

EventLine& EventLine::Field(std::string_view key, std::string_view value) {
  Entry e;
  e.key = std::string(key);
  e.text = std::string(value);
  entries_.push_back(std::move(e));
  return *this;
}

EventLine& EventLine::Number(std::string_view key, double value) {
  Entry e;
  e.key = std::string(key);
  e.number = value;
  e.kind = Entry::Num;
  entries_.push_back(std::move(e));
  return *this;
}

EventLine& EventLine::Object(std::string_view key, std::vector<std::pair<std::string, std::string>> fields) {
  Entry e;
  e.key = std::string(key);
  e.kind = Entry::Obj;
  e.object = std::move(fields);
  entries_.push_back(std::move(e));
  return *this;
}

void EventLine::Write() {
  detail::Session& s = TheSession();
  nlohmann::ordered_json j;
  // Milliseconds of session time: the same run writes the same bytes.
  j["t"] = std::round(s.now * 1000.0) / 1000.0;
  j["kind"] = kind_;
  for (const Entry& e : entries_) {
    if (e.kind == Entry::Text) j[e.key] = e.text;
    else if (e.kind == Entry::Num && e.number == std::floor(e.number) && std::abs(e.number) < 1e15)
      j[e.key] = static_cast<int64_t>(e.number);  // counts and codes read as whole numbers
    else if (e.kind == Entry::Num) j[e.key] = e.number;
    else {
      nlohmann::ordered_json o = nlohmann::ordered_json::object();
      for (const auto& [k, v] : e.object) o[k] = v;
      j[e.key] = std::move(o);
    }
  }
  std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (s.log) {
    std::fputs(line.c_str(), s.log);
    std::fputc('\n', s.log);
    std::fflush(s.log);  // a crash or a kill keeps every line written so far
  }
  if (s.session.echo) std::fprintf(stderr, "[sdk] %s\n", line.c_str());
  if (s.events.size() >= detail::kKeptEvents)
    s.events.erase(s.events.begin(), s.events.begin() + detail::kKeptEvents / 2);
  s.events.push_back(std::move(line));
}

}  // namespace sdk
