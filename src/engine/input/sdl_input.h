// Translates SDL events into touch-input injections: the left mouse button is finger 0, each
// real touch gets a small finger id of its own (1, 2, ...), Escape and the Android back key
// are the back key. Needs no window; the window backend calls Translate for every event.
// May include the engine; never game/.
// State: one translator per window (it remembers which touch is which finger).
#pragma once

#include <cstdint>
#include <unordered_map>

#include <glm/vec2.hpp>

union SDL_Event;

namespace engine {

class TouchInput;

class SdlInputTranslator {
 public:
  // Window size in SDL's window coordinates (mouse units) and drawable pixels per window unit
  // (above 1 on high-density screens). Screen positions handed on are in drawable pixels.
  void SetWindow(glm::vec2 windowSize, float pixelScale);
  // Returns true when the event was an input event it handled.
  bool Translate(const SDL_Event& event, TouchInput& input);

 private:
  glm::vec2 ToScreen(float x, float y) const;  // window units, top-left origin -> pixels, bottom-left
  int FingerFor(int64_t touchId, int64_t fingerId, bool create);

  glm::vec2 windowSize_{540.0f, 960.0f};
  float pixelScale_ = 1.0f;
  bool mouseDown_ = false;
  struct Key {
    int64_t touch, finger;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const { return std::hash<int64_t>()(k.touch * 31 + k.finger); }
  };
  std::unordered_map<Key, int, KeyHash> fingers_;
};

}  // namespace engine
