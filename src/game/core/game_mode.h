// Game modes: mutually exclusive scene components switched by a GameModeController, and the
// bookkeeping of listeners a mode adds to outside events and drops when it is left.
// GoTo enters the new mode before it exits the old one. A mode is found by its concrete type.
// May include the engine; never game/ above core.
// State: modes and controller are scene components (the game keeps them for the process); a mode's
// auto listeners live from adding until its exit.
#pragma once

#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/log/log.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/value/event.h"

namespace KovraBase {

class GameModeController;

// A parameterless event, such as a button's click.
using Event = engine::Event<>;
using EventHandler = engine::Handler<>;

// One listener a mode added to an event. Equal when it names the same event and the same
// receiver and method. The event must outlive the entry (panels and their buttons are kept
// for the process).
struct AutoEventHandler {
  Event* event = nullptr;
  EventHandler handler;

  bool operator==(const AutoEventHandler& o) const { return event == o.event && handler == o.handler; }
};

class IGameMode {
 public:
  virtual ~IGameMode() = default;
  virtual void Init(GameModeController& controller) = 0;
  virtual void OnEnter() = 0;
  virtual void OnExit() = 0;
  virtual void OnReset() = 0;
};

class GameMode : public engine::Component, public IGameMode {
 public:
  // Stores the controller and starts an empty list of auto listeners.
  void Init(GameModeController& controller) override;
  // Enables the component and activates its object.
  void OnEnter() override;
  // Removes every auto listener, then disables the component and deactivates its object.
  void OnExit() override;
  void OnReset() override {}

  void AddAutoEventListener(Event& event, EventHandler handler);
  // Does nothing when an equal pair is already recorded.
  void AddUniqueAutoEventListener(Event& event, EventHandler handler);
  template <class R, class C, class M>
  void AddAutoEventListener(Event& event, R* receiver, M C::*method) {
    AddAutoEventListener(event, EventHandler::Member(receiver, method));
  }
  template <class R, class C, class M>
  void AddUniqueAutoEventListener(Event& event, R* receiver, M C::*method) {
    AddUniqueAutoEventListener(event, EventHandler::Member(receiver, method));
  }
  // Removes each recorded handler from its event in list order, then clears the list.
  void RemoveAllAutoEventListeners();

  GameModeController* Controller() const { return controller_; }
  const std::vector<AutoEventHandler>& AutoEventHandlers() const { return autoEventHandlers_; }

 private:
  // The controller sits on the same scene tree and outlives its modes.
  GameModeController* controller_ = nullptr;
  std::vector<AutoEventHandler> autoEventHandlers_;
};

class GameModeController : public engine::Component {
 public:
  GameModeController() = default;
  // For objects built outside a template, where the creation step runs inside AddComponent.
  explicit GameModeController(std::vector<engine::Ref<GameMode>> modes) : gameModeList(std::move(modes)) {}

  // Scene data: the modes, in order. Read once, by the first Init.
  std::vector<engine::Ref<GameMode>> gameModeList;

  // Runs Init. Whichever of this and an explicit Init comes first builds the map.
  void Awake() override { Init(); }

  // Builds the map from concrete type to mode (once): each mode in list order is added,
  // Init(this) and OnExit() are called, so every mode starts disabled and inactive.
  void Init();
  bool Initialized() const { return initialized_; }

  template <class T>
  void GoTo() { GoTo(std::type_index(typeid(T))); }
  // By type id; an unregistered type is ignored silently.
  void GoTo(std::type_index type);

  // An unregistered T is a broken contract.
  template <class T>
  T& GetGameMode() const {
    GameMode* m = Find(std::type_index(typeid(T)));
    BR_ASSERT(m != nullptr, "GetGameMode<T>: T is not in gameModeList; add the mode to the controller's scene data");
    return *static_cast<T*>(m);
  }

  // True and the current mode when the current mode is a T; else false and null.
  template <class T>
  bool TryGetCurrentGameMode(T*& mode) const {
    mode = dynamic_cast<T*>(current_.Get());
    return mode != nullptr;
  }
  GameMode* CurrentGameMode() const { return current_.Get(); }

 private:
  GameMode* Find(std::type_index type) const;

  std::unordered_map<std::type_index, engine::Ref<GameMode>> gameModes_;
  engine::Ref<GameMode> current_;
  bool initialized_ = false;
};

}  // namespace KovraBase
