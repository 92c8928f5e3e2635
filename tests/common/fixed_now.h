#pragma once
// The moment the unit tests of stored data take for "now": fixed, so that ages and orders they
// check do not depend on the day they run (14 November 2023, in milliseconds since 1970).
namespace mirevo::testing {

inline constexpr double kNow = 1'700'000'000'000.0;

}  // namespace mirevo::testing
