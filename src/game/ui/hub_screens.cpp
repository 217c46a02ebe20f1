/*
 * Sets up the hub's interface in one call: it declares which elements each layout must have, adds
 * the screen templates, and connects the shared values and the title popup. The names given to
 * RequireElements and to screens.Add are the same layout names, so a new screen needs an entry in
 * both functions.
 */
#include "game/ui/hub_screens.h"

#include "engine/ui/ui.h"
#include "game/core/ui_manager.h"
#include "game/run/player.h"
#include "game/run/player_behaviour.h"
#include "game/ui/float_text.h"
#include "game/ui/hub_services.h"
#include "game/ui/idle_earnings_panel.h"
#include "game/ui/main_panel.h"
#include "game/ui/options_overlay.h"
#include "game/ui/outfit_popups.h"

void DeclareHubElements() {
  using K = engine::ui::ElementKind;
  // Each entry pairs a path from the layout's root with the kind of element expected there.
  // Renaming an element in a layout means changing it here and wherever the screen looks it up.
  engine::ui::RequireElements(
      "main_panel", {{"TopBar/Cash/Amount", K::Text},      {"Hub/Home", K::Button},
                     {"Hub/Album", K::Button},             {"Hub/Online", K::Button},
                     {"Hub/Online/Time", K::Text},         {"Hub/Options", K::Button},
                     {"Hub/Gender", K::Button},            {"Hub/Upgrades/StartMoney", K::Button},
                     {"Hub/Upgrades/IdleEarnings", K::Button}, {"Offer", K::Image},
                     {"Offer/Card/Video", K::Button},      {"Offer/Card/Close", K::Button},
                     {"Test", K::Button},                  {"FloatTexts", K::Rect}});
  // The Vivo and Oppo blocks are both required whatever the channel, since this list has no
  // conditions.
  engine::ui::RequireElements("options_overlay", {{"Card/Back", K::Button},
                                                  {"Card/Switches/Sound/Toggle", K::Toggle},
                                                  {"Card/Switches/Haptics/Toggle", K::Toggle},
                                                  {"Card/Links/Privacy", K::Button},
                                                  {"Card/Links/Agreement", K::Button},
                                                  {"Card/Vivo", K::Image},
                                                  {"Card/Vivo/Feedback", K::Button},
                                                  {"Card/Vivo/MoreGames", K::Button},
                                                  {"Card/Oppo", K::Image},
                                                  {"Card/Oppo/Serve", K::Text}});
  engine::ui::RequireElements("rate_overlay", {{"Card/Later", K::Button}, {"Card/RateNow", K::Button}});
  engine::ui::RequireElements("executive_overlay", {{"Card", K::Image}});
  engine::ui::RequireElements("exit_panel", {{"Card/Sure", K::Button}, {"Card/Cancel", K::Button}});
  engine::ui::RequireElements("idle_earnings_panel",
                              {{"Card/Amount", K::Text}, {"Card/Claim", K::Button}, {"Card/Triple", K::Button}});
  engine::ui::RequireElements("downgrade_overlay",
                              {{"Hat", K::Rect}, {"Hat/Popup", K::Image}, {"Hat/Popup/Title", K::Text}});
  engine::ui::RequireElements("upgrade_overlay", {{"Hat", K::Rect}, {"Hat/Popup", K::Image},
                                                  {"Hat/Popup/Title", K::Text}, {"Hat/Popup/TitleEnter", K::Text}});
  // Declared here but not added as a screen below: UIFloatText instantiates this template itself
  // for each new notice.
  engine::ui::RequireElements("float_text", {{"Label", K::Text}});
}

void RegisterHubScreens(KovraBase::UiElementsCollection& screens, const engine::AssetSet* assets) {
  // Covers all hub layouts, before any of their templates is added.
  DeclareHubElements();
  screens.Add<MainPanel>("main_panel");
  screens.Add<IdleEarningsPanel>("idle_earnings_panel");
  screens.Add<OptionsOverlay>("options_overlay");
  screens.Add<RateOverlay>("rate_overlay");
  screens.Add<ExecutiveOverlay>("executive_overlay");
  screens.Add<ExitPanel>("exit_panel");
  screens.Add<UpgradeOverlay>("upgrade_overlay");
  screens.Add<DowngradeOverlay>("downgrade_overlay");
  // Null assets are accepted: the screens are still registered, and only the shared values stay
  // unwired.
  if (assets) Hub::WireValues(*assets);
  // Passed as a function pointer, so the run code can raise the popup without depending on the
  // interface layer.
  PlayerBehaviourStandard::SetTitlePopup(&ShowOutfitPopup);
}
