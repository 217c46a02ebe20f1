#include "engine/tween/tween.h"

namespace engine {
TweenRunner::TweenRunner(Scene& scene) : scene_(scene) { (void)scene_; }
TweenRunner::~TweenRunner() = default;
void TweenRunner::Tick() {}
}  // namespace engine
