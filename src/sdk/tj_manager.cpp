/*
 * Turns each statistics call into one event line, written at once and stamped with session time by
 * EventLine::Write; levels and scores pass through as text, unchecked.
 */
#include "sdk/tj_manager.h"

#include "sdk/simulator.h"

namespace sdk {

void TjManager::TJCustomEvent(std::string_view eventId) { EventLine("event").Field("id", eventId).Write(); }

// Attributes sit in their own nested object, so one named "id" cannot overwrite the event's id.
void TjManager::TJCustomEvent(std::string_view eventId, const TjAttributes& attributes) {
  EventLine("event").Field("id", eventId).Object("attributes", attributes).Write();
}

void TjManager::StartLevel(std::string_view level) { EventLine("level_start").Field("level", level).Write(); }

void TjManager::FinishLevel(std::string_view level, std::string_view score) {
  EventLine("level_finish").Field("level", level).Field("score", score).Write();
}

void TjManager::FailLevel(std::string_view level, std::string_view score) {
  EventLine("level_fail").Field("level", level).Field("score", score).Write();
}

}  // namespace sdk
