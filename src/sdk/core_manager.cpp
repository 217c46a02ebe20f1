/*
 * Answers the channel's core calls from the shared session. Lookups read its config, page and exit
 * calls leave event lines, and a server-configuration request waits in the session's pending list
 * until Simulator::Advance finds it due and posts its callback. GetConfigValue answers "" until
 * that callback has run with success.
 */
#include "sdk/core_manager.h"

#include "sdk/callback_queue.h"
#include "sdk/session.h"

namespace sdk {
namespace {

using detail::TheSession;

std::string Lookup(const std::map<std::string, std::string, std::less<>>& m, std::string_view key) {
  auto it = m.find(key);
  return it == m.end() ? std::string() : it->second;
}

void Page(const char* name) { EventLine("page").Field("page", name).Write(); }

}  // namespace

std::string CoreManager::GetChannel() { return Simulator::Channel(); }

std::string CoreManager::getGameConfigXmlByKey(std::string_view key) {
  return Lookup(TheSession().config.gameConfig, key);
}

void CoreManager::SetGameConfigCallback(std::function<void(bool)> callback) {
  TheSession().gameConfigCallback = std::move(callback);
}

void CoreManager::InitGameConfig(int version) {
  detail::Session& s = TheSession();
  EventLine("config_request").Number("version", version).Write();
  // The answer is scheduled like an ad's end, so it arrives after its latency on the main thread.
  detail::Pending p;
  // The empty placement marks a configuration answer: Advance then logs "config_result" and
  // touches no ad slot.
  p.placement = "";
  p.dueAt = s.now + s.config.serverConfigSeconds;
  p.reason = s.config.serverConfigOk ? "fetched" : "failed";
  p.result = s.config.serverConfigOk ? 0 : 1;
  // Captures nothing and looks the session up when it runs, so a callback set after the request is
  // still called. The flag is set first, letting the game read values inside its callback; a
  // failed answer leaves an earlier success standing.
  p.callback = [](int result) {
    detail::Session& now = TheSession();
    const bool ok = result == 0;
    if (ok) now.serverConfigFetched = true;
    if (now.gameConfigCallback) now.gameConfigCallback(ok);
  };
  s.pending.push_back(std::move(p));
}

std::string CoreManager::GetConfigValue(std::string_view key) {
  const detail::Session& s = TheSession();
  return s.serverConfigFetched ? Lookup(s.config.serverConfig, key) : std::string();
}

void CoreManager::OpenPrivacyPolicy() { Page("privacy_policy"); }
void CoreManager::OpenUserAgreementByWeb() { Page("user_agreement"); }

bool IsSupportExit() { return TheSession().config.supportsExit; }
void OpenExitGame() {
  ++TheSession().exitDialogs;
  EventLine("exit_dialog").Write();
}
void OpenMoreGame() { Page("more_games"); }
int ExitDialogCount() { return TheSession().exitDialogs; }

}  // namespace sdk
