// Physics layer numbers (the contract between scene data and the contact handlers) and
// 32-bit layer masks. Masks are unsigned, so layer 31 is just bit 31, never a sign.
// May include the engine; never game/ above core. Stateless.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

struct Layers {
  // Layers 3, 8 and 29 have no name.
  static constexpr int Default = 0;
  static constexpr int TransparentFX = 1;
  static constexpr int Ignore_Raycast = 2;
  static constexpr int Water = 4;
  static constexpr int UI = 5;
  static constexpr int Player = 6;
  static constexpr int PlayerWin = 7;
  static constexpr int DefaultNotPlayer = 9;
  static constexpr int JumpPadTrigger = 10;
  static constexpr int ObstacleTrigger = 11;
  static constexpr int BonusStartTrigger = 12;
  static constexpr int PickupRvTrigger = 13;
  static constexpr int WallTrigger = 14;
  static constexpr int PreStockTrigger = 15;
  static constexpr int EnemyTrigger = 16;
  static constexpr int MultiplierTrigger = 17;
  static constexpr int MoneyBagTrigger = 18;
  static constexpr int GoalFloorTrigger = 19;
  static constexpr int GoalTrigger = 20;
  static constexpr int MoneyTrigger = 21;
  static constexpr int GateTrigger = 22;
  static constexpr int TaxGateTrigger = 23;
  static constexpr int RedFloor = 24;
  static constexpr int NegativeTrigger = 25;
  static constexpr int CheckpointTrigger = 26;
  static constexpr int TaxTrigger = 27;
  static constexpr int CrashTrigger = 28;
  static constexpr int UiCoinCounter = 30;
  static constexpr int KeyTrigger = 31;
};

namespace LayerMaskExtensions {
// 1 << (layer & 31).
constexpr uint32_t Mask(int layer) { return uint32_t{1} << (static_cast<uint32_t>(layer) & 31u); }
}  // namespace LayerMaskExtensions

namespace LayerMaskHelper {
// OR of the masks of every entry in 0..31; other entries are skipped (not wrapped).
uint32_t GetMask(std::span<const int> layers);
inline uint32_t GetMask(std::initializer_list<int> layers) { return GetMask(std::span<const int>(layers.begin(), layers.size())); }
// A missing array (null) logs an argument error naming "layers" and gives 0.
uint32_t GetMask(const std::vector<int>* layers);

// The bitwise complement of GetMask. A missing array logs the same error and gives 0 (not
// "everything"), so a broken filter hits nothing rather than every layer.
uint32_t GetMaskExcluding(std::span<const int> layers);
inline uint32_t GetMaskExcluding(std::initializer_list<int> layers) {
  return GetMaskExcluding(std::span<const int>(layers.begin(), layers.size()));
}
uint32_t GetMaskExcluding(const std::vector<int>* layers);
}  // namespace LayerMaskHelper
