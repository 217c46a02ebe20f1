// Floating notices ("存款不足!", "成功升级!"): a notice rises from the middle of the screen and
// goes after 1.2 s of real time (pauses do not hold it). Notices are pooled: the pool grows to
// the most shown at once and never shrinks, so a steady hub allocates nothing for them.
// May include the engine and the game layers below ui/ (docs/layers.md).
// State: the pool lives with the component (on the interface canvas, for the process).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/entity.h"
#include "engine/scene/object.h"
#include "game/channel/vesk_manager.h"

namespace engine::ui {
class Text;
}

// One notice: a rounded plate with its text as the first child.
class FloatTextItem : public engine::Component {
 public:
  // The plate is the text's width plus a margin, 65 units high.
  void SetText(std::string_view text);

 protected:
  void OnEnable() override;
};

// The bridge's floating-text display while it lives (the first one made).
class UIFloatText : public FloatTextDisplay {
 public:
  void ShowFloatTxt(const std::string& text, const std::string& icon) override;
  // The template of one notice.
  std::string item = "ui/float_text";

  // Shows a notice with `txt` (drawn below the notices already showing).
  void ShowFloatTxt(std::string_view txt);
  size_t PoolSize() const { return itemPool.size(); }
  size_t ShowingCount() const { return curShow.size(); }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  FloatTextItem* Take();
  void Return(engine::Ref<FloatTextItem> it);
  std::vector<engine::Ref<FloatTextItem>> itemPool;
  std::vector<engine::Ref<FloatTextItem>> curShow;
};
