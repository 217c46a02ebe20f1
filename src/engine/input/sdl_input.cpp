#include "engine/input/sdl_input.h"

#include <SDL.h>

#include <algorithm>

#include "engine/input/touch_input.h"

namespace engine {

void SdlInputTranslator::SetWindow(glm::vec2 windowSize, float pixelScale) {
  if (windowSize.x > 0.0f && windowSize.y > 0.0f) windowSize_ = windowSize;
  if (pixelScale > 0.0f) pixelScale_ = pixelScale;
}

glm::vec2 SdlInputTranslator::ToScreen(float x, float y) const {
  return glm::vec2(x, windowSize_.y - y) * pixelScale_;
}

int SdlInputTranslator::FingerFor(int64_t touchId, int64_t fingerId, bool create) {
  Key k{touchId, fingerId};
  auto it = fingers_.find(k);
  if (it != fingers_.end()) return it->second;
  if (!create) return -1;
  // Smallest free id from 1, so ids stay small and are reused like a phone's.
  auto taken = [this](int id) {
    return std::any_of(fingers_.begin(), fingers_.end(), [id](const auto& kv) { return kv.second == id; });
  };
  int id = 1;
  while (taken(id)) ++id;
  fingers_[k] = id;
  return id;
}

bool SdlInputTranslator::Translate(const SDL_Event& e, TouchInput& input) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Mouse events SDL synthesises from touches would count every touch twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      glm::vec2 p = ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        mouseDown_ = true;
        input.InjectDown(0, p);
      } else if (mouseDown_) {
        mouseDown_ = false;
        input.InjectUp(0, p);
      }
      return true;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return false;
      input.InjectMove(0, ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;  // the mouse is finger 0 already
      const bool down = e.type == SDL_FINGERDOWN;
      int id = FingerFor(e.tfinger.touchId, e.tfinger.fingerId, down);
      if (id < 0) return false;  // motion or up of a touch that began before we listened
      // Touch coordinates are normalised to the window.
      glm::vec2 p = ToScreen(e.tfinger.x * windowSize_.x, e.tfinger.y * windowSize_.y);
      if (down) input.InjectDown(id, p);
      else if (e.type == SDL_FINGERMOTION) input.InjectMove(id, p);
      else {
        input.InjectUp(id, p);
        fingers_.erase(Key{e.tfinger.touchId, e.tfinger.fingerId});
      }
      return true;
    }
    case SDL_KEYDOWN:
      if (e.key.repeat) return false;
      if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
        input.InjectBack();
        return true;
      }
      return false;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Ups for released buttons may never come once the window has lost focus.
        input.InjectReleaseAll();
        mouseDown_ = false;
        fingers_.clear();
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace engine
