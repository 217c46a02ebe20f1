// Date-times of the save record: points on the system clock, written as ISO 8601 local time
// with the UTC offset ("2024-05-01T14:03:27.125+02:00"), and the local calendar date.
// May include the engine, progress/ and the game layers below it (docs/layers.md). Stateless.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

using DateTime = std::chrono::system_clock::time_point;
// The local clock of the device; tests pass a fixed one.
using NowFunction = std::function<DateTime()>;

// Local time with offset, millisecond precision.
std::string FormatIsoLocal(DateTime t);
// Why a text gave no date-time: it is not one, or it is a well-formed date-time whose year
// lies outside 1900..2200 (beyond what the clock can count, so it cannot be a real save's).
enum class DateTimeProblem { None, NotIso8601, TooEarly, TooLate };

// "YYYY-MM-DDTHH:MM:SS" with optional ".fraction" and optional "Z" or "+HH:MM" / "-HHMM".
// Without an offset the time is local. A space may stand for the "T". nullopt for anything
// else, including out-of-range fields (month 13, 25 o'clock, 31 April)
// and years outside 1900..2200; `problem`, when given, says which. Fractions finer than a
// millisecond are dropped.
std::optional<DateTime> ParseIsoDateTime(std::string_view text, DateTimeProblem* problem = nullptr);

// The local calendar date as a number that grows with the date (year * 10000 + month * 100 + day).
int32_t LocalDateKey(DateTime t);
