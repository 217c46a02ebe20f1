/*
 * Gives typed access to integers and strings in a JsonFileStore, with dirty_ recording whether
 * memory may be ahead of the disk. Getters return the caller's default for a missing or unsuitable
 * value and leave the store as it is. Setters change memory and raise dirty_, which Save needs to
 * see before it flushes.
 */
#include "engine/store/preferences.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"

namespace engine::store {

int32_t Preferences::GetInt(std::string_view key, int32_t defaultValue) const {
  const Json* v = store_.Get(key);
  if (!v) return defaultValue;
  if (v->is_number_integer()) {
    // The parser stores non-negative integers as unsigned, so each kind is range-checked in its
    // own type before narrowing: 3000000000 exceeds 2147483647 and falls through to the default.
    if (v->is_number_unsigned()) {
      uint64_t u = v->get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return static_cast<int32_t>(u);
    } else {
      int64_t i = v->get<int64_t>();
      if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
        return static_cast<int32_t>(i);
    }
  }
  log::Warning("Preferences: \"{}\" does not hold a 32-bit integer; using {}", key, defaultValue);
  return defaultValue;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
  return std::string(GetStringView(key, defaultValue));
}

// On fallback the view is the caller's own defaultValue, whose text must outlive the result.
std::string_view Preferences::GetStringView(std::string_view key, std::string_view defaultValue) const {
  const Json* v = store_.Get(key);
  if (!v) return defaultValue;
  if (v->is_string()) return v->get_ref<const std::string&>();
  log::Warning("Preferences: \"{}\" does not hold a string; using \"{}\"", key, defaultValue);
  return defaultValue;
}

void Preferences::SetInt(const std::string& key, int32_t value) {
  store_.Set(key, Json(value));
  dirty_ = true;
}

void Preferences::SetString(const std::string& key, std::string value) {
  store_.Set(key, Json(std::move(value)));
  dirty_ = true;
}

bool Preferences::Save() {
  if (!dirty_) return true;
  // A failed flush leaves dirty_ set, so the next Save tries again.
  if (!store_.Flush()) return false;
  dirty_ = false;
  return true;
}

}  // namespace engine::store
