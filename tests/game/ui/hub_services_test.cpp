// The hub's and the end flow's rewarded videos through the channel bridge on the simulated SDK.
#include "game/ui/hub_services.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/channel/vesk_channel.h"
#include "game/channel/vesk_manager.h"
#include "game/end/end_channel.h"
#include "sdk/callback_queue.h"
#include "sdk/sdk_config.h"
#include "sdk/simulator.h"

namespace {

int SentLines(const char* kind, const char* id = nullptr) {
  int n = 0;
  for (const std::string& line : sdk::Simulator::Events()) {
    const nlohmann::json j = nlohmann::json::parse(line);
    n += j["kind"] == kind && (!id || j.value("id", "") == id);
  }
  return n;
}

// The offering screen has asked IsADReady(placement, true) already; the show asks the SDK once
// more and acts on that answer. Asking twice could get two answers (a video ready for the
// question, gone for the show, left the screen waiting for ever) and counted the readiness
// statistic again. Without a video the answer is false at once, so the button comes back.
TEST(HubVideos, AShowAsksTheSdkOnceAndAShowWithoutAVideoIsAnsweredAtOnce) {
  using Show = std::function<void(const char*, std::function<void(bool)>)>;
  const struct {
    const char* who;
    Show show;
  } callers[] = {
      {"hub", [](const char* p, std::function<void(bool)> f) { Hub::ShowRewardVideo(p, std::move(f)); }},
      {"end flow", [](const char* p, std::function<void(bool)> f) { EndChannel::ShowRewardVideo(p, std::move(f)); }},
  };
  for (const auto& c : callers) {
    SCOPED_TRACE(c.who);
    sdk::CallbackQueue::Clear();
    sdk::SdkConfig config;
    config.placements["home_qelt"].ready = false;
    config.defaults.videoSeconds = 1.0f;
    sdk::Simulator::Start(config, {});
    {
      engine::Scene scene;
      scene.CreateObject("Vesk").AddComponent<VeskManager>();
      std::vector<bool> answers;
      c.show(VeskVideoStr::home_qelt, [&](bool ok) { answers.push_back(ok); });
      EXPECT_EQ(answers, std::vector<bool>{false});
      c.show(VeskVideoStr::gift_qelt, [&](bool ok) { answers.push_back(ok); });
      EXPECT_EQ(answers, std::vector<bool>{false}) << "a video that plays answers when it ends";
      EXPECT_EQ(VeskManager::Instance()->PendingVideos(), 1u);
      EXPECT_EQ(SentLines("ad_request"), 1);
      EXPECT_EQ(SentLines("event", "ad_video_ready"), 0) << "the show asked the offer's question again";
    }
    sdk::Simulator::Reset();
    sdk::CallbackQueue::Clear();
  }
}

}  // namespace
