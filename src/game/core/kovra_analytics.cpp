#include "game/core/kovra_analytics.h"

namespace KovraBase {

std::string KovraAnalytics::LevelToString(int32_t level) {
  int64_t v = level;  // int64: the magnitude of INT32_MIN does not fit an int32
  std::string digits = std::to_string(v < 0 ? -v : v);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return v < 0 ? "-" + digits : digits;
}

}  // namespace KovraBase
