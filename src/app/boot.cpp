/*
 * Fills an AssetSet with the game's content, then assembles a Game around one engine scene.
 * LoadGameContent has to run first, because the scene build reads its assets and leaves pointers
 * into the set in the objects it creates. MainSceneBuild goes through four numbered steps, each
 * relying on what earlier ones left in game_; Activate runs those still to do, creates Main last
 * and hands the Game over. BootGame is the same path in one call. Some wiring is process-wide
 * rather than held by the Game, and the Game's destructor takes it back.
 */
#include "app/boot.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/camera/camera.h"
#include "engine/content/content.h"
#include "engine/input/touch_input.h"
#include "engine/physics/physics.h"
#include "engine/log/log.h"
#include "engine/ui/ui.h"
#include "game/end/game_done_leaderboard.h"
#include "game/end/end_flow_tuning.h"
#include "game/end/game_done_panel.h"
#include "game/end/goal_climb.h"
#include "game/end/level_win.h"
#include "game/catalogue/catalogue_loader.h"
#include "game/channel/simulated_ad_overlay.h"
#include "game/channel/vesk_audio_manager.h"
#include "game/channel/vesk_channel.h"
#include "game/channel/vesk_data_manager.h"
#include "game/channel/vesk_manager.h"
#include "game/catalogue/meta_data.h"
#include "game/core/audio_sfx.h"
#include "game/core/camera_shake_manager.h"
#include "game/core/game_mode.h"
#include "game/core/shared_values.h"
#include "game/core/ui_manager.h"
#include "game/core/variables.h"
#include "game/level/level_content.h"
#include "game/main/level_screens.h"
#include "game/main/main.h"
#include "game/meta/gift_content.h"
#include "game/meta/gift_screens.h"
#include "game/meta/meta_screens.h"
#include "game/progress/album_content.h"
#include "game/render/adaptive_render_scale.h"
#include "game/progress/save_game_manager.h"
#include "game/progress/save_location.h"
#include "game/run/character_content.h"
#include "game/run/level_mode.h"
#include "game/run/stock_board.h"
#include "game/run/track_animator.h"
#include "game/run/track_kinds.h"
#include "game/run/track_objects.h"
#include "game/ui/collectible_overlay.h"
#include "game/ui/hub_screens.h"
#include "game/ui/hub_services.h"
#include "sdk/callback_pump.h"
#include "sdk/simulator.h"

namespace app {

// Defined here and not in the header, where the types held by the unique_ptr members are only
// declared: creating and destroying those members needs the complete types.
Game::Game() = default;
// Takes the game down in a fixed order: the process-wide bindings, then the systems built on the
// scene, then the scene itself. The screens collection and the two screen handlers are still alive
// through all of this, since members are destroyed only after the body ends; the scene's objects
// hold raw pointers to them.
Game::~Game() {
  // The end panel's wiring points into this game's values; a later game wires its own.
  GameDonePanel::Wire({});
  // Unbinds only while the bound object is still this game's, so a game destroyed after a newer
  // one has bound its own leaves that binding alone. endFlowScreens is null when the build stopped
  // before its save step.
  if (endFlowScreens && &EndFlowFollowUps::Current() == endFlowScreens.get()) EndFlowFollowUps::Bind(nullptr);
  // The physics world leaves the scene before the scene goes.
  physics.reset();
  animation.reset();
  cameraRig.reset();
  scene.reset();
}

// Fails in two ways: LoadContentFile is handed `errors` for a file that does not load, while a
// file that loads but holds a bad matrix is entered here under the field "ignore".
bool LoadLayerMatrix(const std::filesystem::path& assetsDir, engine::LayerCollisionMatrix& out,
                     engine::ContentErrors& errors) {
  const std::filesystem::path file = assetsDir / "physics" / "layers.json";
  // The path used in messages stays the same wherever the assets folder really lies.
  const std::string shown = "assets/physics/layers.json";
  nlohmann::json data;
  if (!engine::LoadContentFile(file, shown, data, errors)) return false;
  std::string why;
  if (!engine::LayerCollisionMatrix::FromJson(data, out, why)) {
    errors.Add(shown, "ignore", why);
    return false;
  }
  return true;
}

void RegisterPhysicsContentCheck() {
  engine::ContentChecks::Register("physics", [](const std::filesystem::path& dir, engine::ContentErrors& errors) {
    // The matrix is thrown away and the result ignored: a check's outcome is what it adds to
    // `errors`.
    engine::LayerCollisionMatrix m;
    LoadLayerMatrix(dir, m, errors);
  });
}

// The characters' recipes are registered inside the check and before both template checks, because
// the tuning may name character templates, which have no recipe until their content is read.
void RegisterTemplateContentCheck() {
  engine::ContentChecks::Register("templates", [](const std::filesystem::path& dir, engine::ContentErrors& errors) {
    // The other checks report what does not load; this one only looks at what did.
    engine::ContentErrors ignored;
    // The characters' recipes are made from their own content.
    RegisterCharacterRecipes(LoadCharacters(dir, ignored));
    Variables variables;
    if (LoadVariables(dir, variables, ignored)) CheckVariablesTemplates(variables, errors);
    MetaData catalogue;
    if (LoadMetaData(dir, catalogue, ignored)) CheckCatalogueTemplates(catalogue, errors);
  });
}

namespace {

// The channel bridge, wired from the SDK session's settings. It comes before the save manager
// and Main: it installs itself as the save manager's channel statistics and takes the back key.
VeskManager& CreateChannelBridge(engine::Scene& scene, engine::TouchInput& touch, const std::filesystem::path& assetsDir,
                                 const GiftContent& gifts) {
  // Read from the running simulator, so the SDK session has to be started before the screens step.
  const sdk::SdkConfig& config = sdk::Simulator::Config();
  // The recipe fills this in while Instantiate runs; the dereference at the end relies on that.
  VeskManager* made = nullptr;
  // Captures this function's locals by reference, so it may run only during this call and must not
  // be kept as a reusable template.
  engine::Recipe recipe = [&](engine::Object& root, const nlohmann::json&) {
    VeskChannel& channel = root.AddComponent<VeskChannel>();
    channel.isPingCe = config.isPingCe;
    channel.isTest = config.isTest;
    VeskManager& vesk = root.AddComponent<VeskManager>();
    vesk.backKey = &touch;
    vesk.videoTimeoutSeconds = config.videoTimeoutSeconds;
    root.AddComponent<VeskAudioManager>().assetsDir = assetsDir.string();
    root.AddComponent<SimulatedAdPresenter>();
    root.AddComponent<VeskDataManager>().gifts = gifts.onlineGifts;
    made = &vesk;
  };
  // The recipe ignores its arguments, so one shared empty object serves each call.
  static const nlohmann::json noArgs = nlohmann::json::object();
  scene.Instantiate("VeskManager", recipe, nullptr, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), noArgs);
  return *made;
}

}  // namespace

// Writes `exitCode` only on failure, so the caller's value stands when a folder is found.
engine::AssetsDirResult ResolveAssetsDir(const Options& options, int& exitCode) {
  std::optional<std::filesystem::path> given;
  if (options.assetsDir) given = *options.assetsDir;
  engine::AssetsDirResult found = engine::FindAssetsDir(given);
  if (!found.dir) {
    std::fprintf(stderr, "bullrun: %s\n", found.error.c_str());
    exitCode = given ? 2 : 1;
  }
  return found;
}

// A failed kind does not stop the rest, so one run gathers the problems of all of them. Most kinds
// are guarded by Has, which lets a second call on the same set load just what is absent. The order
// matters: the shared values and Variables come before the board recipes and levels that use them,
// and the album before the track's collectibles.
bool LoadGameContent(const std::filesystem::path& assetsDir, engine::AssetSet& assets, engine::ContentErrors& errors,
                     const std::filesystem::path& bakedDir) {
  // `errors` may arrive with entries from earlier loads, so the result compares counts. With 3
  // problems on entry and still 3 at the end the call returns true; a fourth makes it false.
  const size_t before = errors.Count();
  AddSharedValues(assets);
  if (!assets.Has("Variables")) LoadTuningAssets(assetsDir, assets, errors);
  if (!assets.Has("AudioSfxGroup")) LoadSfxAssets(assetsDir, assets, errors);
  if (!assets.Has("CameraRigContent")) LoadCameraAssets(assetsDir, assets, errors);
  if (!assets.Has("Characters")) LoadCharacterAssets(assetsDir, assets, errors);
  if (!assets.Has("AlbumContent")) LoadAlbumAsset(assetsDir, assets, errors);
  // The track's collectibles show the album's models.
  SetCollectibleAlbum(assets.Find<AlbumContent>("AlbumContent"));
  if (!assets.Has("RivalNames")) LoadRivalNamesAsset(assetsDir, assets, errors);
  if (!assets.Has("RenderScaleSettings")) LoadRenderScaleAsset(assetsDir, assets, errors);
  if (!assets.Has("EndFlowTuning")) LoadEndFlowAssets(assetsDir, assets, errors);
  if (!assets.Has("MetaData")) {
    auto meta = std::make_unique<MetaData>();
    // Content that fails to load is dropped, not added half read, so Has stays false and a later
    // call tries again.
    if (LoadMetaData(assetsDir, *meta, errors)) assets.Add("MetaData", std::move(meta));
  }
  if (!assets.Has("GiftContent")) {
    auto gifts = std::make_unique<GiftContent>();
    if (LoadGiftContent(assetsDir, *gifts, errors)) assets.Add("GiftContent", std::move(gifts));
  }
  LoadMetaAssets(assetsDir, assets, errors);
  RegisterTrackKinds();
  if (!assets.Has("TrackMotions")) {
    auto motions = std::make_unique<TrackMotions>();
    if (LoadTrackMotions(assetsDir, *motions, errors)) assets.Add("TrackMotions", std::move(motions));
  }
  // Set on each call, also when the motions were in the set already; null when they could not be
  // loaded.
  SetTrackMotions(assets.Has("TrackMotions") ? assets.Get<TrackMotions>("TrackMotions") : nullptr);
  // Every investment stop built from here on gets its board, whoever builds the level.
  if (const auto* vars = assets.Get<Variables>("Variables"))
    RegisterBoardRecipes(BoardWiring{vars, WireValue(assets, SharedValue::StockCompleted), [] {
                                       // Asked for at the time of use, because these recipes are
                                       // registered before the scene and its save manager are
                                       // built. Until one is registered the level counts as 1.
                                       const SaveGameManager* save = SaveGameManager::InstanceIfRegistered();
                                       return save ? save->CurrentLevel() : 1;
                                     }});
  RegisterLevelWinRecipes();
  // The level loader takes the variables, so without them the levels are skipped; the tuning's own
  // load is where that problem is reported.
  if (!assets.Has("LevelContent") && assets.Has("Variables"))
    LoadLevelAssets(assetsDir, assets, assets.Get<Variables>("Variables"), errors);
  if (!assets.Has("Characters")) {
    // The character templates the player's tuning names are registered from these.
    auto characters = std::make_unique<std::vector<CharacterDef>>(LoadCharacters(assetsDir, errors));
    RegisterCharacterRecipes(*characters);
    assets.Add("Characters", std::move(characters));
  }
  if (!assets.Has("LayerCollisionMatrix")) {
    auto m = std::make_unique<engine::LayerCollisionMatrix>();
    if (LoadLayerMatrix(assetsDir, *m, errors)) assets.Add("LayerCollisionMatrix", std::move(m));
  }
  // Screens: the icon sprites first, the layouts refer to them. A renderer made later takes the
  // icon atlas with engine::ui::RegisterIconTexture.
  engine::ui::LoadIconSprites(assetsDir, nullptr, errors, bakedDir);
  engine::ui::LoadLayouts(assetsDir, errors);
  return errors.Count() == before;
}

namespace {

// Fills the wiring with pointers into `assets` and with closures that look services up when
// called, so the asset set has to live as long as the mode. The dereference of LevelContent rests
// on the assertion in MainSceneBuild's constructor.
void WireLevelMode(LevelMode& mode, engine::AssetSet& assets, const Options& options) {
  LevelMode::Wiring& w = mode.wiring;
  w.variables = assets.Get<Variables>("Variables");
  w.levelGenerator = &assets.Get<LevelContent>("LevelContent")->generator;
  w.WireSharedValues(assets);
  // The amount is copied into the closure, so the mode does not depend on the options after the
  // build. Without the option the wiring's startMoney is left as it was.
  if (options.startMoney) w.startMoney = [money = *options.startMoney] { return money; };
  w.cameras = assets.Get<engine::CameraRigContent>("CameraRigContent");
  // The goal's climb, its steps and the win ride live above the run's layer.
  WireGoalClimb(w.goal);
  // Main creates the services in its creation step, just before it enters the mode.
  w.ads = [] { return Main::Instance() ? Main::Instance()->KovraAds() : nullptr; };
  w.analytics = [] { return Main::Instance() ? Main::Instance()->KovraAnalytics() : nullptr; };
  // Both adaptive hooks go through the registered instance and do nothing when there is none, so
  // the mode can call them without knowing whether the render scale exists.
  w.pauseAdaptive = [] {
    if (AdaptiveRenderScale* a = AdaptiveRenderScale::InstanceIfRegistered()) a->PauseAdaptive();
  };
  w.startAdaptive = [] {
    if (AdaptiveRenderScale* a = AdaptiveRenderScale::InstanceIfRegistered()) {
      a->UpdateQualityLevel();
      a->StartAdaptive();
    }
  };
}

}  // namespace

// Only creates an empty Game and stores what the steps will need; the scene itself waits for the
// first Step.
MainSceneBuild::MainSceneBuild(const Options& options, const std::filesystem::path& assetsDir, engine::AssetSet& assets,
                               std::optional<std::chrono::system_clock::time_point> clockAt)
    : options_(options), assetsDir_(assetsDir), assets_(assets), game_(std::make_unique<Game>()), clockAt_(clockAt) {
  // The later steps dereference these four assets without a null check, so a missing one stops
  // here with a message that says what to call first.
  BR_ASSERT(assets.Has("LevelContent") && assets.Has("LayerCollisionMatrix") && assets.Has("CameraRigContent") &&
                assets.Has("GiftContent"),
            "Load the content with LoadGameContent before building the main scene");
  game_->assetsDir = assetsDir;
}

MainSceneBuild::~MainSceneBuild() = default;

// Gives the pinned instant plus the scene's real time in seconds: pinned at 12:00:00, it reads
// 12:00:02.5 when realTime is 2.5. The closure keeps a raw scene pointer, so this must be called
// after BuildWorld, and the closure must not be called once the scene is gone.
NowFunction MainSceneBuild::DeviceClock() const {
  if (!clockAt_) return nullptr;
  const engine::Scene* scene = game_->scene.get();
  return [scene, at = *clockAt_] {
    // Cast to the system clock's own duration, since adding seconds held as a double would give a
    // time point of another type than the function returns.
    return at + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::duration<double>(scene->GetClock().realTime));
  };
}

// Two of the four steps done give 0.9 * 2 / 4 = 0.45. The value stays at kBuilt after the fourth,
// and Activate's own work is not counted.
float MainSceneBuild::Progress() const { return kBuilt * static_cast<float>(done_) / static_cast<float>(kSteps); }

// The result tells whether a step is left after this one, not whether this call did anything: the
// first three calls return true, the fourth runs BuildSave and returns false, and a fifth does
// nothing and returns false. A new step needs a case here and a higher kSteps.
bool MainSceneBuild::Step() {
  switch (done_) {
    case 0: BuildWorld(); break;
    case 1: BuildServices(); break;
    case 2: BuildScreensAndBridge(); break;
    case 3: BuildSave(); break;
    default: return false;
  }
  ++done_;
  return done_ < kSteps;
}

// The scene with its physics and animation.
void MainSceneBuild::BuildWorld() {
  game_->scene = std::make_unique<engine::Scene>();
  engine::Scene& scene = *game_->scene;
  game_->physics = std::make_unique<engine::PhysicsWorld>(scene);
  // The layer rules are in place before the later steps and Main put objects into the scene.
  game_->physics->SetLayerCollisionMatrix(*assets_.Get<engine::LayerCollisionMatrix>("LayerCollisionMatrix"));
  game_->animation = std::make_unique<engine::AnimationSystem>(scene);
}

// The scene-wide services come first: Main's creation step relies on them. The SDK's
// completion callbacks are pumped at the start of every frame's input phase.
void MainSceneBuild::BuildServices() {
  engine::Scene& scene = *game_->scene;
  scene.CreateObject("SdkCallbacks").AddComponent<sdk::CallbackPump>();
  game_->cameraRig = std::make_unique<engine::CameraRig>(scene);
  game_->cameraRig->SetBlends(assets_.Get<engine::CameraRigContent>("CameraRigContent")->blends);
  CreateCameraShakeManager(scene, *assets_.Get<engine::CameraRigContent>("CameraRigContent"));
  // Kept in a member because it is needed twice more: the channel bridge takes it as its back key,
  // and Activate gives it to Main.
  touch_ = &scene.CreateObject("TouchInput").AddComponent<engine::TouchInput>();
}

// The interface canvas and its panel manager (the screens' templates are listed in
// game->screens as their panels come), then the channel bridge with its ad slots.
void MainSceneBuild::BuildScreensAndBridge() {
  engine::Scene& scene = *game_->scene;
  game_->screens = std::make_unique<KovraBase::UiElementsCollection>();
  // The collection is filled completely before the UiManager below is constructed with it, so new
  // screens belong among these calls.
  AddGameScreens(*game_->screens);
  RegisterHubScreens(*game_->screens, &assets_);
  RegisterGiftScreens(*game_->screens, assets_.Get<MetaData>("MetaData"), assets_.Get<GiftContent>("GiftContent"),
                      WireValue(assets_, SharedValue::ChestRoomKeys));
  RegisterAlbumScreens(*game_->screens, &assets_);
  RegisterLeaderboardScreen(*game_->screens, assets_.Find<RivalNames>("RivalNames"));
  // Looked up on each call, as Main does not exist yet at this step. The result is null without a
  // Main, without its controller or when no LevelMode is current, so the meta screens have to cope
  // with null.
  RegisterMetaScreens(*game_->screens, assets_, [] {
    Main* main = Main::InstanceIfRegistered();
    KovraBase::GameModeController* modes = main ? main->GameController() : nullptr;
    LevelMode* mode = nullptr;
    return modes && modes->TryGetCurrentGameMode(mode) ? mode : nullptr;
  });
  // Process-wide wiring that ~Game clears again. The values go by position, so their order has to
  // follow the panel's own wiring type.
  GameDonePanel::Wire({WireValue(assets_, SharedValue::MultipliersCollected), WireValue(assets_, SharedValue::Wealth),
                       WireValue(assets_, SharedValue::CurrentLevelType), WireValue(assets_, SharedValue::BonusMoneyPileCount),
                       assets_.Get<MetaData>("MetaData"), assets_.Find<AlbumContent>("AlbumContent")});
  KovraBase::UiManager& ui = scene.CreateObject("UiManager").AddComponent<KovraBase::UiManager>(game_->screens.get());
  game_->vesk = &CreateChannelBridge(scene, *touch_, assetsDir_, *assets_.Get<GiftContent>("GiftContent"));
  // The data manager sits on the same object as the bridge. It gets the same clock the save
  // manager gets in the next step, so with a pinned start the online gifts and the save agree on
  // the time.
  if (auto* data = game_->vesk->GetObject().GetComponent<VeskDataManager>()) data->now = DeviceClock();
  // Comes last because it needs both the panel manager and the bridge.
  WireAdSlots(ui, *game_->vesk);
}

// The save folder is set before GamePreferences is asked for, since the preferences lie in it. The
// level override comes at the very end, when there is a save to change, and still ahead of Main,
// which builds the saved level.
void MainSceneBuild::BuildSave() {
  // The preferences (the online gifts' count, the hub's "LastUpgradePopUpLv") live beside the
  // save of this run and are written with it.
  SetSaveDirectory(options_.saveDir.value_or(""));
  Hub::SetPreferences(&GamePreferences());
  engine::Object& saveObject = game_->scene->CreateObject("SaveGameManager");
  SaveGameManager::Wiring wiring;
  wiring.saveDirectory = options_.saveDir.value_or("");
  wiring.variables = assets_.Get<Variables>("Variables");
  wiring.metaData = assets_.Get<MetaData>("MetaData");
  wiring.WireSharedValues(assets_);
  // The album's pairs are the collectibles' models.
  if (const auto* album = assets_.Find<AlbumContent>("AlbumContent"))
    wiring.posCollectibleModelCount = wiring.negCollectibleModelCount = album->PairCount();
  wiring.now = DeviceClock();
  // The wiring is moved into the manager, so each field has to be set before this line; changing
  // the local afterwards has no effect.
  game_->save = &saveObject.AddComponent<SaveGameManager>(std::move(wiring));
  game_->adaptiveRenderScale = &CreateAdaptiveRenderScale(*game_->scene, assets_);
  game_->levelScreens = std::make_unique<GameLevelScreens>();
  game_->endFlowScreens = std::make_unique<GameEndFlowScreens>();
  EndFlowFollowUps::Bind(game_->endFlowScreens.get());
  // The game starts on the level asked for: it becomes the saved level.
  if (options_.level) game_->save->Data().level = *options_.level;
}

// Can be called after any number of steps, also none. On a second call Step does nothing and game_
// has already been moved out, which the assertion catches.
std::unique_ptr<Game> MainSceneBuild::Activate() {
  // The body is empty because Step does the work in the condition; the fourth step runs although
  // its call returns false.
  while (Step()) {
  }
  BR_ASSERT(game_, "Activate a main scene build once; it hands its game over");
  Game& game = *game_;
  engine::Scene& scene = *game.scene;
  // Main and the controller share the root object; the level mode, the one game mode, is a
  // child. Everything is wired before Main is created, so its creation step sees it all.
  engine::Recipe mainRecipe = [&](engine::Object& root, const nlohmann::json&) {
    LevelMode& mode = scene.CreateObject("LevelMode", &root).AddComponent<LevelMode>();
    WireLevelMode(mode, assets_, options_);
    mode.wiring.screens = game.levelScreens.get();
    game.levelMode = &mode;
    root.AddComponent<KovraBase::GameModeController>(std::vector<engine::Ref<KovraBase::GameMode>>{&mode});
    // The fields are filled inside the recipe and not after Instantiate, because Main enters the
    // level mode as part of its creation and the mode builds the level then.
    Main& m = root.AddComponent<Main>();
    m.touchInput = touch_;
    m.variables = assets_.Get<Variables>("Variables");
    m.testVariables = assets_.Get<TestVariables>("TestVariables");
    m.metaData = assets_.Get<MetaData>("MetaData");
    m.sfxs = assets_.Get<AudioSfxGroup>("AudioSfxGroup");
    // Points into the LevelContent asset, as the fields above point at theirs, so the asset set
    // has to outlive the returned Game and not just this build.
    m.worlds = &assets_.Get<LevelContent>("LevelContent")->worlds;
    game.main = &m;
  };
  static const nlohmann::json noArgs = nlohmann::json::object();
  scene.Instantiate("Main", mainRecipe, nullptr, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), noArgs);
  // Only the pointer moves: the scene, the components and the pointers wired between them stay
  // where they are.
  return std::move(game_);
}

// The builder is a temporary that is gone on return. The pinned clock survives it because its
// closure holds the scene and a copied instant, not the builder.
std::unique_ptr<Game> BootGame(const Options& options, const std::filesystem::path& assetsDir, engine::AssetSet& assets,
                               std::optional<std::chrono::system_clock::time_point> clockAt) {
  return MainSceneBuild(options, assetsDir, assets, clockAt).Activate();
}

}  // namespace app
