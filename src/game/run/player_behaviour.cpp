/*
 * Changes the player's outfit as the wealth of its money stack moves across the outfit limits.
 * UpdateOutfit compares the outfit worn with the one the stack calls for, plays a sound and passes
 * the target index to the virtual upgrade or downgrade. The standard variant spins the character
 * on tweens for an upgrade during play, and for a downgrade may slow the scene clock. Tween
 * callbacks look the character up again through references, since it may be gone by the time they
 * fire.
 */
#include "game/run/player_behaviour.h"

#include "engine/render/renderable.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "game/core/audio_sfx.h"
#include "game/core/variables.h"
#include "game/run/character.h"
#include "game/run/money_pile.h"
#include "game/run/player.h"

namespace {
// The downgrade hit-stop: the game stands nearly still, then snaps back.
constexpr float kHitStopScale = 0.001f;
// Real seconds, as the release tween ignores the time scale; at scale 0.001 a hold of 0.15 game
// seconds would last 150 real ones.
constexpr float kHitStopHold = 0.15f;
constexpr float kHitStopRelease = 0.01f;
// How long an outfit title stays over the head.
constexpr float kTitleSeconds = 1.4f;
}  // namespace

void PlayerBehaviour::Awake() {
  player_ = GetObject().GetComponent<Player>();
  moneyPile_ = GetObject().GetComponentInChildren<MoneyPile>(true);
}

void PlayerBehaviour::UpdateOutfit(bool instant) {
  Player* p = player_.Get();
  Character* c = p ? p->GetCharacter() : nullptr;
  MoneyPile* pile = moneyPile_.Get();
  if (!c || !pile) return;
  const int current = c->OutfitIndex();
  const int target = c->GetOutfitIndex(pile->GetStackWealth());
  // Leaving here keeps the sounds silent while the outfit already fits, so repeated calls do no
  // harm.
  if (target == current) return;
  if (target > current) {
    if (upgradeSfx) upgradeSfx->Play();
    UpgradeOutfit(target, instant);
  } else {
    if (downgradeSfx) downgradeSfx->Play();
    DowngradeOutfit(target, instant);
  }
}

void PlayerBehaviourStandard::UpgradeOutfit(int outfitIndex, bool) {
  Player* p = player_.Get();
  Character* c = p ? p->GetCharacter() : nullptr;
  if (!c || !p->variables) return;
  p->upgradeRotTime = 0.0f;
  const GameState state = p->State();
  // In these two states the outfit goes on at once, with no spin, sparks or title.
  if (state == GameState::Start || state == GameState::Revived) {
    c->SetOutFit(outfitIndex);
    return;
  }
  if (state != GameState::Ingame) return;
  // Every frame until the half-way change sees a higher target and starts another spin; they
  // all write the same progress, so the spin ends when the last one does.
  const PlayerVars& vars = p->variables->player;
  engine::Ref<Character> character(c);
  engine::Ref<Player> player(p);
  engine::TweenRunner& tweens = GetScene().Tweens();
  // The tuning is captured by reference and must outlive the tween. The curve's result counts
  // turns: 0.25 gives 90 degrees about the y axis.
  engine::Tween spin = tweens.Float(*this, 0.0f, 1.0f, vars.upgradeDuration, [player, character, &vars](float t) {
    if (Player* pl = player.Get()) pl->upgradeRotTime = t;
    if (Character* ch = character.Get())
      ch->GetObject().SetLocalRotation(glm::angleAxis(glm::radians(vars.upgradeRotation(t) * 360.0f), glm::vec3(0, 1, 0)));
  });
  spin.SetEase(engine::Ease::Linear);
  tweens.NewSequence(*this)
      .Append(spin)
      .InsertCallback(vars.upgradeDuration * 0.5f, [this, character, outfitIndex] {
        Character* ch = character.Get();
        if (!ch) return;
        ch->SetOutFit(outfitIndex);
        if (engine::Object* fx = fxUpgrade.Get()) fx->SetActive(true);
        ShowTitle(ch->GetCurrentTitle(), true);
      })
      .OnComplete([character] {
        // The curve need not end on a whole turn, so the character is set back to no rotation.
        if (Character* ch = character.Get()) ch->GetObject().SetLocalRotation(glm::quat(1, 0, 0, 0));
      });
}

void PlayerBehaviourStandard::DowngradeOutfit(int outfitIndex, bool instant) {
  Player* p = player_.Get();
  Character* c = p ? p->GetCharacter() : nullptr;
  if (!c) return;
  c->SetOutFit(outfitIndex);
  // A player losing everything gets no popup.
  if (!(p->Earnings() > 0.0f)) return;
  if (engine::Object* fx = fxDowngrade.Get()) fx->SetActive(true);
  ShowTitle(c->GetCurrentTitle(), false);
  if (!instant) HitStop();
}

void PlayerBehaviourStandard::HitStop() {
  engine::Clock& clock = GetScene().GetClock();
  clock.timeScale = kHitStopScale;
  // Tells OnDestroy that the clock is still slowed; cleared once the release tween completes.
  hitStopActive_ = true;
  GetScene()
      .Tweens()
      .Float(*this, kHitStopScale, 1.0f, kHitStopRelease, [&clock](float v) { clock.timeScale = v; })
      .SetEase(engine::Ease::InOutExpo)
      .SetDelay(kHitStopHold)
      .SetRealTime(true)
      .OnComplete([this] { hitStopActive_ = false; });
}

void PlayerBehaviourStandard::OnDestroy() {
  // Resets the scale only for a hit-stop begun here, so a time scale set elsewhere is left alone.
  if (hitStopActive_) GetScene().GetClock().timeScale = 1.0f;
}

void PlayerBehaviourStandard::ShowTitle(const std::string& title, bool upgrade) {
  if (titlePopup_) {
    if (Player* p = player_.Get()) titlePopup_(title, upgrade, p->GetObject());
    return;
  }
  engine::TextRenderer3D* text = titleText.Get();
  if (!text) return;
  text->text = title;
  text->color = upgrade ? glm::vec4(1.0f, 0.85f, 0.2f, 1.0f) : glm::vec4(1.0f, 0.35f, 0.3f, 1.0f);
  text->GetObject().SetActive(true);
  engine::Ref<engine::TextRenderer3D> ref(text);
  // Drops the hide timer of an earlier title; otherwise a title shown 1 second after another would
  // vanish 0.4 seconds later.
  GetScene().Tweens().KillAll(text->GetObject());
  GetScene().Tweens().DelayedCall(text->GetObject(), kTitleSeconds, [ref] {
    if (engine::TextRenderer3D* t = ref.Get()) t->GetObject().SetActive(false);
  });
}
