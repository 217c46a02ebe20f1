/*
 * Tells which channel the build runs on and holds the tables of channel and placement names. The
 * first component to wake becomes the instance; its channel() asks the SDK once, maps the name and
 * keeps the result, so a name the SDK reports later goes unseen.
 */
#include "game/channel/vesk_channel.h"

#include "engine/scene/entity.h"
#include "sdk/core_manager.h"

namespace {
engine::Ref<VeskChannel> g_channel;

// Indexed by the enum's value, so both orders must match: Channel::vivo is 3 and reads "vivo".
constexpr std::array<const char*, 7> kChannelNames = {"normal", "huawei", "oppo", "vivo", "common", "sucai", "opposd"};

// The size is fixed: with fewer names than 21 this still compiles, leaving null pointers at the
// end.
constexpr std::array<const char*, 21> kPlacements = {
    VeskVideoStr::upgrade_dj_qelt, VeskVideoStr::double_qelt, VeskVideoStr::out_qelt,
    VeskVideoStr::level_win_qelt,  VeskVideoStr::mission_qelt, VeskVideoStr::level_fail_qelt,
    VeskVideoStr::skin_qelt,       VeskVideoStr::home_qelt,   VeskVideoStr::dj_qelt,
    VeskVideoStr::box_qelt,        VeskVideoStr::gift_qelt,   VeskVideoStr::fast_qelt,
    VeskVideoStr::buff_qelt,       VeskVideoStr::level_win,   VeskVideoStr::game_win,
    VeskVideoStr::level_fail,      VeskVideoStr::game_fail,   VeskVideoStr::exit_game,
    VeskVideoStr::banner,          VeskVideoStr::load_msg,    VeskVideoStr::mini_video};
}  // namespace

VeskChannel* VeskChannel::Instance() { return g_channel.Get(); }

void VeskChannel::Awake() {
  if (!g_channel.Get()) g_channel = this;
}

void VeskChannel::OnDestroy() {
  if (g_channel.Get() == this) g_channel = nullptr;
}

Channel VeskChannel::channel() {
  // A separate flag is needed because normal is both the initial value and a valid answer.
  if (!setChannel) {
    _channel = ResolveChannel(sdk::CoreManager::GetChannel());
    setChannel = true;
  }
  return _channel;
}

Channel VeskChannel::ResolveChannel(std::string_view sdkName) {
  // The order of the checks is the channel's own; "normal" is what nothing else matched.
  static constexpr std::pair<const char*, Channel> kOrder[] = {
      {"oppo", Channel::oppo},   {"vivo", Channel::vivo},   {"huawei", Channel::huawei},
      {"common", Channel::common}, {"sucai", Channel::sucai}, {"opposd", Channel::opposd}};
  for (const auto& [name, c] : kOrder)
    if (sdkName == name) return c;
  return Channel::normal;
}

std::string_view VeskChannel::ChannelName(Channel c) { return kChannelNames[static_cast<size_t>(c)]; }
std::span<const char* const> VeskChannel::ChannelNames() { return kChannelNames; }

bool IsPingCe() {
  // With no channel component alive this reads as false.
  const VeskChannel* c = VeskChannel::Instance();
  return c && c->isPingCe;
}

std::span<const char* const> VeskVideoStr::All() { return kPlacements; }
