// The SDK's core service, as the channel names it: the channel's name, its game configuration
// file, the server configuration fetched on request, the channel's web pages and its own exit
// dialog.
// May include the engine; never game/.
// State: process-wide (the simulator's session), main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace sdk {

class CoreManager {
 public:
  static std::string GetChannel();
  // A value of the channel's game configuration file; "" when the key is not there.
  static std::string getGameConfigXmlByKey(std::string_view key);

  // The game-config callback slot: called with the fetch's result once InitGameConfig's answer
  // arrives (through the CallbackQueue).
  static void SetGameConfigCallback(std::function<void(bool)> callback);
  static void InitGameConfig(int version);
  // A value of the fetched server configuration; "" before a successful fetch or for a key
  // that is not there.
  static std::string GetConfigValue(std::string_view key);

  static void OpenPrivacyPolicy();
  static void OpenUserAgreementByWeb();
};

// The channel's exit dialog and more-games page (free calls, as the channel ships them).
bool IsSupportExit();
void OpenExitGame();
void OpenMoreGame();
// How many times the channel's exit dialog was opened in this session.
int ExitDialogCount();

}  // namespace sdk
