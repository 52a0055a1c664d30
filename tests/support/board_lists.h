// SPDX-License-Identifier: BSD-2-Clause-Patent
// What the board being built lists of the driver's own hooks, for the tests whose behaviour
// needs one of them: such a test runs where the board lists the hook and skips, naming the list
// and the hook, where it does not.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_tests.h"

namespace test_support {

// A hook list of the board by the name its hook source defines it under, and its members.
struct BoardList {
  std::string_view Name;
  const std::vector<std::string_view>& Members;

  bool Lists(std::string_view Hook) const {
    return std::find(Members.begin(), Members.end(), Hook) != Members.end();
  }
  // Whether First is listed and comes before Then (or Then is not listed at all).
  bool ListsBefore(std::string_view First, std::string_view Then) const {
    const auto At = std::find(Members.begin(), Members.end(), First);
    return At != Members.end() && std::find(Members.begin(), At, Then) == At;
  }
  std::string NotListed(std::string_view Hook) const {
    return std::string(Name) + " does not list " + std::string(Hook);
  }
};

inline BoardList ResetHooks() {
  return {"ResetHookList", board::kResetHooks};
}
inline BoardList CmosHealthHooks() {
  return {"CmosHealthHookList", board::kCmosHealthHooks};
}

// Whether a reset shows its type's POST code ahead of its course's own: where the board lists
// ResetPostCodeHook, and, in a course that the capsule test ends, lists it before that test.
inline bool ShowsTheResetTypesPostCode(bool EndedByTheCapsuleTest) {
  const BoardList Resets = ResetHooks();
  return EndedByTheCapsuleTest ? Resets.ListsBefore("ResetPostCodeHook", "CapsulePendingHook")
                               : Resets.Lists("ResetPostCodeHook");
}

// The POST codes of a reset whose type's code is TypeCode and whose course shows Then: the
// type's code first, where the board's list shows it.
inline std::vector<uint8_t> ResetPostCodes(uint8_t TypeCode, std::vector<uint8_t> Then = {},
                                           bool EndedByTheCapsuleTest = false) {
  if (ShowsTheResetTypesPostCode(EndedByTheCapsuleTest)) {
    Then.insert(Then.begin(), TypeCode);
  }
  return Then;
}

// The variable service calls of CapsulePendingHook in a course it does not end: its own test of
// the capsule and its dispatch's; none where the board does not list it.
inline size_t CapsuleHookProbes() {
  return ResetHooks().Lists("CapsulePendingHook") ? 2 : 0;
}

} // namespace test_support

// Skips the test, with the list and the hook as the reason, when the board does not list Hook.
#define SKIP_UNLESS_LISTED(List, Hook)                                                             \
  do {                                                                                             \
    if (!(List).Lists(Hook)) {                                                                     \
      GTEST_SKIP() << "the board's " << (List).NotListed(Hook);                                    \
    }                                                                                              \
  } while (false)
