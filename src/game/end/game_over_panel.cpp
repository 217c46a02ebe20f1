/*
 * Runs the two screens that follow a crash: a brief flash over the run, and a panel where the
 * player watches a video to be revived or gives the level up. Awake finds the layout's elements
 * and connects the clicks, Show opens a numbered showing and settles the offer, and the click
 * handlers pass the choice to the level mode. A video's answer arrives later through a callback,
 * which is checked against that number before it acts. The heart and the flash are components
 * whose tweens start on enable and are killed on disable.
 */
#include "game/end/game_over_panel.h"

#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/elements.h"
#include "engine/ui/layout_file.h"
#include "game/channel/vesk_channel.h"
#include "game/channel/vesk_manager.h"
#include "game/progress/save_game_manager.h"
#include "game/run/level_mode.h"
#include "game/run/pilot_choices.h"
#include "sdk/ad_manager.h"

namespace {
// With a revive on offer, declining comes this much later: the player sees the offer first.
constexpr float kContinueDelay = 2.0f;
// The heart pops in (overshooting a little), then beats slowly; the crash flash fades out.
constexpr float kHeartPopSeconds = 0.45f;
constexpr float kHeartBeatScale = 1.08f;
constexpr float kHeartBeatSeconds = 0.5f;
constexpr float kCrashFlashSeconds = 0.5f;

void SetShown(const engine::Ref<engine::Object>& o, bool on) {
  if (engine::Object* obj = o.Get()) obj->SetActive(on);
}

engine::ui::RectTransform* RectOf(engine::Component& c) { return c.GetObject().GetComponent<engine::ui::RectTransform>(); }

// Falls back to level 1 when no save manager is registered, so the ad rules can still be asked.
int32_t CurrentLevelNumber() {
  const SaveGameManager* save = SaveGameManager::InstanceIfRegistered();
  return save ? save->CurrentLevel() : 1;
}

bool OnOppo() {
  VeskChannel* channel = VeskChannel::Instance();
  return channel && channel->channel() == Channel::oppo;
}

// An interstitial of the failure, when the channel's rules allow it at the current level.
void ShowFailInterstitial(const char* placement) {
  VeskManager* vesk = VeskManager::Instance();
  if (vesk && sdk::ADManager::IsAdBeOpenInLevel(placement, CurrentLevelNumber())) vesk->ShowAD(placement);
}

}  // namespace

// ---- the revive heart -------------------------------------------------------------------------

void ReviveHeartAnimator::OnEnable() {
  // Clears a pop-in or beat left from an earlier enable; a beat still active would also make Beat
  // return early.
  KillTweens();
  engine::ui::RectTransform* rt = RectOf(*this);
  if (!rt) return;
  rt->scale = glm::vec2(0.0f);
  // The setter looks the heart up through this Ref on every step, so a step that finds the rect
  // gone does nothing.
  engine::Ref<engine::ui::RectTransform> heart(rt);
  popIn_ = GetScene()
               .Tweens()
               .Float(*this, 0.0f, 1.0f, kHeartPopSeconds,
                      [heart](float s) {
                        if (engine::ui::RectTransform* r = heart.Get()) r->scale = glm::vec2(s);
                      })
               .SetEase(engine::Ease::OutBack)
               .OnComplete([this] { OnAnimationDone(); });
}

void ReviveHeartAnimator::OnDisable() { KillTweens(); }

void ReviveHeartAnimator::KillTweens() {
  popIn_.Kill();
  beat_.Kill();
}

// Awake connects this event to Beat, so the chain is enable, pop-in, event, heartbeat.
void ReviveHeartAnimator::OnAnimationDone() { heartAnimDone.Invoke(); }

void ReviveHeartAnimator::Beat() {
  engine::ui::RectTransform* rt = RectOf(*this);
  // A second call while the heart is beating is ignored, so two tweens never fight over the scale.
  if (!rt || beat_.IsActive()) return;
  engine::Ref<engine::ui::RectTransform> heart(rt);
  // Starts at 1.0, where the pop-in ended, so the heart doesn't jump. It grows to 1.08 in half a
  // second and shrinks back in the next, one beat a second, until KillTweens.
  beat_ = GetScene()
              .Tweens()
              .Float(*this, 1.0f, kHeartBeatScale, kHeartBeatSeconds,
                     [heart](float s) {
                       if (engine::ui::RectTransform* r = heart.Get()) r->scale = glm::vec2(s);
                     })
              .SetEase(engine::Ease::InOutSine)
              .SetLoops(-1, engine::LoopType::Yoyo);
}

// ---- the game-over panel ----------------------------------------------------------------------

void GameOverPanel::Awake() {
  if (auto* o = GetObject().Find("GameOver")) gameOver = o;
  if (auto* o = GetObject().Find("Revive")) revive = o;
  if (auto* b = Element<engine::ui::Button>("Revive/Card/Continue")) continueBtn = &b->GetObject();
  reviveButton = Element<engine::ui::Button>("Revive/Card/ReviveButton");
  retryButton = Element<engine::ui::Button>("GameOver/Retry");
  if (engine::ui::Button* b = reviveButton.Get()) wires_.push_back(b->onClick.Connect([this] { OnReviveClicked(); }));
  if (continueBtn) {
    // No null check is needed on the component: continueBtn was set above from the object of a
    // Button.
    auto* b = continueBtn->GetComponent<engine::ui::Button>();
    wires_.push_back(b->onClick.Connect([this] { OnReviveContinueClicked(); }));
  }
  // Scene data: the heart's animation, and once it has popped in it beats.
  if (auto* image = Element<engine::ui::Image>("Revive/Card/Heart")) {
    // The handler may hold the heart by reference because the event it listens to is a member of
    // that same heart.
    auto& heart = image->GetObject().AddComponent<ReviveHeartAnimator>();
    wires_.push_back(heart.heartAnimDone.Connect([&heart] { heart.Beat(); }));
  }
}

void GameOverPanel::Show() {
  BasePanel::Show();
  // Counted up before anything else, so an answer still due for an earlier showing no longer
  // matches.
  ++showing_;
  VeskManager* vesk = VeskManager::Instance();
  // Read once and used for the button, the delay and ReviveOffered, so the three can't disagree if
  // the video's state changes meanwhile.
  const bool ready = vesk && vesk->IsADReady(kReviveVideo, true);
  reviveOffered_ = ready;
  SetShown(gameOver, false);
  SetShown(continueBtn, false);
  SetShown(revive, true);
  if (engine::ui::Button* b = reviveButton.Get()) {
    // A click in an earlier showing may have left the button disabled: a successful video doesn't
    // give it back.
    b->interactable = true;
    b->GetObject().SetActive(ready);
  }
  // Drops a wait left from an earlier showing. If the panel were shown again 1.5 s into the first
  // wait, the old routine would bring the decline button up after only 0.5 s of the new offer.
  StopAllRoutines();
  if (ready) StartRoutine(ShowContinueLater());
  else SetShown(continueBtn, true);
  if (vesk) vesk->ShowNativeAd();
  if (OnOppo()) ShowFailInterstitial(VeskVideoStr::game_fail);
}

engine::Routine GameOverPanel::ShowContinueLater() {
  co_await engine::WaitSeconds{kContinueDelay};
  SetShown(continueBtn, true);
}

void GameOverPanel::Hide() {
  BasePanel::Hide();
  StopAllRoutines();
  if (VeskManager* vesk = VeskManager::Instance()) vesk->HideNativeAd();
}

// Null both when the getter was never set and when it has no level mode to give; callers must
// check.
LevelMode* GameOverPanel::Mode() const { return currentLevelMode ? currentLevelMode() : nullptr; }

void GameOverPanel::OnReviveClicked() {
  engine::ui::Button* button = reviveButton.Get();
  // The button is switched off as soon as a click is accepted, so a second click can't request
  // another video while the first is pending.
  if (!button || !button->interactable) return;
  button->interactable = false;
  VeskManager* vesk = VeskManager::Instance();
  // Without a manager no answer will ever come back, so the button is returned at once.
  if (!vesk) {
    button->interactable = true;
    return;
  }
  engine::Ref<GameOverPanel> self(this);
  // Hide doesn't change the number. A hidden panel is caught by IsShown in the callback, and one
  // hidden and shown again by the number.
  const uint32_t showing = showing_;
  vesk->ShowRewardVideo(kReviveVideo, [self, showing](bool ok) {
    GameOverPanel* p = self.Get();
    // The answer of another showing, or of a panel that has gone: nothing to revive.
    if (!p || !p->IsShown() || p->showing_ != showing) return;
    if (!ok) {
      if (engine::ui::Button* b = p->reviveButton.Get()) b->interactable = true;
      return;
    }
    if (LevelMode* mode = p->Mode()) mode->Revive();
    else engine::log::Error("GameOverPanel: the revive video was watched, but there is no level mode to revive");
  });
}

// A missing level mode is only logged; the interstitial is considered either way.
void GameOverPanel::OnReviveContinueClicked() {
  if (LevelMode* mode = Mode()) mode->DontRevive();
  else engine::log::Error("Failed to get level mode");
  if (!OnOppo()) ShowFailInterstitial(VeskVideoStr::level_fail);
}

std::string GameOverPanel::PilotChoice() const {
  const engine::ui::Button* b = reviveButton.Get();
  // When the choice is not to revive, the revive button is passed over and the result stays empty
  // until the delayed decline button appears.
  const bool revives = ActivePilotChoices().revive;
  if (revives && b && b->GetObject().ActiveInHierarchy() && b->interactable) return "Revive/Card/ReviveButton";
  // While the video plays its answer decides; a request the channel never took (no video after
  // all) leaves the button off, and then declining is what is left.
  const VeskManager* vesk = VeskManager::Instance();
  if (vesk && vesk->PendingVideos() > 0) return {};
  const engine::Object* decline = continueBtn.Get();
  if (decline && decline->ActiveInHierarchy()) return "Revive/Card/Continue";
  return {};
}

// ---- the crash overlay ------------------------------------------------------------------------

void CrashOverlay::Awake() {
  if (auto* image = Element<engine::ui::Image>("Flash")) {
    image->GetObject().AddComponent<CrashFlash>();
    animator = &image->GetObject();
  }
}

void CrashOverlay::Show() {
  BasePanel::Show();
  // Off and on again: the animation starts from its beginning on every crash.
  if (engine::Object* o = animator.Get()) {
    // Switching off runs CrashFlash::OnDisable, which kills a running fade; switching on runs
    // OnEnable, which starts a new one.
    o->SetActive(false);
    o->SetActive(true);
  }
}

void CrashFlash::OnEnable() {
  fade_.Kill();
  auto* image = GetObject().GetComponent<engine::ui::Image>();
  if (!image) return;
  // Taken on the first enable only; the negative start value means not read yet. A fade cut short
  // leaves its alpha where it was: with a layout alpha of 0.6 stopped at 0.2, reading again would
  // make 0.2 the new peak.
  if (peak_ < 0.0f) peak_ = image->colour.a;  // the layout's look is the flash's peak
  const float peak = peak_;
  image->colour.a = peak;
  engine::Ref<engine::ui::Image> target(image);
  fade_ = GetScene()
              .Tweens()
              .Float(*this, peak, 0.0f, kCrashFlashSeconds,
                     [target](float a) {
                       if (engine::ui::Image* i = target.Get()) i->colour.a = a;
                     })
              .SetEase(engine::Ease::OutQuad)
              .OnComplete([target, peak] {
                // Back to its own look for the next crash, drawn as nothing until then.
                if (engine::ui::Image* i = target.Get()) {
                  i->colour.a = peak;
                  i->GetObject().SetActive(false);
                }
              });
}

void CrashFlash::OnDisable() { fade_.Kill(); }

// These paths must stay in step with the lookups in the two Awake methods. The GameOver and Revive
// groups are covered as parents of the listed elements.
void DeclareGameOverElements() {
  using K = engine::ui::ElementKind;
  engine::ui::RequireElements(GameOverPanel::kLayout, {{"GameOver/Retry", K::Button},
                                                       {"Revive/Card/ReviveButton", K::Button},
                                                       {"Revive/Card/Continue", K::Button},
                                                       {"Revive/Card/Heart", K::Image}});
  engine::ui::RequireElements(CrashOverlay::kLayout, {{"Flash", K::Image}});
}
