/*
 * Switches a scene between mutually exclusive modes and cleans up the listeners each one hooked to
 * outside events. The controller's Init fills a map keyed by concrete type and parks each mode
 * through OnExit; GoTo then looks up the target there, so Init must have run first. Listeners
 * added through the auto methods are recorded per mode, and OnExit uses that record to detach
 * them.
 */
#include "game/core/game_mode.h"

#include <algorithm>

#include "game/core/singleton.h"

namespace KovraBase {

void GameMode::Init(GameModeController& controller) {
  controller_ = &controller;
  autoEventHandlers_.clear();
}

void GameMode::OnEnter() {
  SetEnabled(true);
  GetObject().SetActive(true);
}

void GameMode::OnExit() {
  RemoveAllAutoEventListeners();
  SetEnabled(false);
  GetObject().SetActive(false);
}

void GameMode::AddAutoEventListener(Event& event, EventHandler handler) {
  // The record keeps its own copy of the handler, because removal later finds the listener by
  // comparing handlers. The move below must therefore come second.
  autoEventHandlers_.push_back(AutoEventHandler{&event, handler});
  event.AddListener(std::move(handler));
}

void GameMode::AddUniqueAutoEventListener(Event& event, EventHandler handler) {
  AutoEventHandler entry{&event, handler};
  // Only this mode's own record is searched, so a listener added directly on the event is not
  // noticed.
  if (std::find(autoEventHandlers_.begin(), autoEventHandlers_.end(), entry) != autoEventHandlers_.end()) return;
  AddAutoEventListener(event, std::move(handler));
}

void GameMode::RemoveAllAutoEventListeners() {
  // Taken out first: a handler removal must not see a half-cleared list.
  std::vector<AutoEventHandler> entries;
  entries.swap(autoEventHandlers_);
  for (AutoEventHandler& e : entries) e.event->RemoveListener(e.handler);
}

void GameModeController::Init() {
  if (initialized_) return;
  // Set before the loop, so an Init call made from a mode's own hooks returns at once.
  initialized_ = true;
  for (const engine::Ref<GameMode>& ref : gameModeList) {
    GameMode* mode = ref.Get();
    if (!mode) {
      engine::log::Error("GameModeController on {}: an entry of gameModeList is missing", GetObject().Name());
      continue;
    }
    // typeid of the dereferenced pointer gives the dynamic type, so a mode is found by its own
    // class and not by a base class.
    std::type_index type(typeid(*mode));
    if (gameModes_.count(type)) {
      engine::log::Error("GameModeController on {}: two game modes of type {}; the second one is ignored",
                         GetObject().Name(), ReadableTypeName(typeid(*mode)));
      continue;
    }
    gameModes_.emplace(type, ref);
    mode->Init(*this);
    mode->OnExit();
  }
}

GameMode* GameModeController::Find(std::type_index type) const {
  auto it = gameModes_.find(type);
  return it == gameModes_.end() ? nullptr : it->second.Get();
}

void GameModeController::GoTo(std::type_index type) {
  GameMode* next = Find(type);
  if (!next) return;
  GameMode* previous = current_.Get();
  // Going to the mode that is already current only resets it: OnEnter and OnExit are not run and
  // its auto listeners stay attached.
  if (next == previous) {
    next->OnReset();
    return;
  }
  // Stored before the hooks run, so CurrentGameMode already returns the new mode inside both
  // OnEnter and OnExit.
  current_ = engine::Ref<GameMode>(next);
  next->OnEnter();
  if (previous) previous->OnExit();
}

}  // namespace KovraBase
