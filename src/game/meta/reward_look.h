// How a prize of the chest room and the gifts reads on screen: its icon (the vector icons of
// assets/ui/icons.json) and colour. Cash is the green note; a catalogue item is the home
// sign in gold with the item's name beside it; anything else is a gold star.
// May include the engine, meta/ and the game layers below it (docs/layers.md). Stateless.
#pragma once

#include <string_view>

#include <glm/vec4.hpp>

#include "engine/ui/icons.h"
#include "engine/ui/ui.h"

enum class RewardLook { Cash, Item, Other };

inline void ShowRewardLook(engine::ui::Image* image, RewardLook look) {
  if (!image) return;
  const std::string_view name = look == RewardLook::Cash ? "icon/cash" : look == RewardLook::Item ? "icon/home" : "icon/star";
  if (const engine::ui::Sprite* s = engine::ui::SpriteTable::Find(name)) image->sprite = *s;
  image->colour = look == RewardLook::Cash ? glm::vec4(0.18f, 0.62f, 0.31f, 1.0f) : glm::vec4(1.0f, 0.72f, 0.1f, 1.0f);
}
