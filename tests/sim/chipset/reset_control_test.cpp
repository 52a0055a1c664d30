// SPDX-License-Identifier: BSD-2-Clause-Patent
// Port 0xCF9: a rising bit 2 resets, with bits 3 and 1 as stored before choosing the kind.
#include <gtest/gtest.h>
#include <optional>
#include <utility>

#include "platform/hardware.h"
#include "platform/registers/reset_control.h"
#include "sim/machine/machine.h"
#include "sim/machine/trace_decoder.h"
#include "sim/machine/trace_match.h"
#include "tests/support/case_printer.h"

namespace {

using sim::StopKind;

// Held is the port's value before the write. An empty Stop means the write is only stored and the
// platform runs on.
struct Case {
  const char* Name;
  uint8_t Held;
  uint8_t Written;
  std::optional<StopKind> Stop;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// PrintToString below then shows the fields by name.
void PrintTo(const Case& C, std::ostream* Out) {
  test_support::CaseFields(Out, C.Name)
      .Field("Held", C.Held)
      .Field("Written", C.Written)
      .Field("Stop", C.Stop ? sim::StopKindName(*C.Stop) : "none");
}

TEST(ResetControl, RisingBit2ResetsWithTheKindStoredBefore) {
  // The kind comes from Held, never from Written. With 0x00 held, writing 0x06 or 0x0C is a warm
  // reset despite the new bit 1 or 3; with 0x08 held, writing 0x04 is a full one although it
  // clears bit 3.
  const Case Cases[] = {
      {"bit 2 alone: warm", 0x00, 0x04, StopKind::WarmReset},
      {"bit 1 stored, then 1 and 2: cold", 0x02, 0x06, StopKind::ColdReset},
      {"nothing stored, then 1 and 2: warm", 0x00, 0x06, StopKind::WarmReset},
      {"bits 1 and 3 stored: full", 0x0A, 0x0E, StopKind::FullReset},
      {"bit 3 stored: full", 0x08, 0x04, StopKind::FullReset},
      {"bit 3 only in the rising write: warm", 0x00, 0x0C, StopKind::WarmReset},
      {"other bits kept: warm", 0xF1, 0xF5, StopKind::WarmReset},
      {"bit 1 alone is stored", 0x00, 0x02, std::nullopt},
      {"bit 2 already set", 0x04, 0x06, std::nullopt},
      {"bit 2 falling", 0x06, 0x02, std::nullopt},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(C));
    sim::Machine Machine;
    // Poke sets the value without an access, so the trace checked below holds the one write alone.
    Machine.reset.Poke(C.Held);
    std::optional<StopKind> Stopped;
    try {
      IoWrite8(RESET_CONTROL.Port, C.Written);
    } catch (const sim::PlatformStopped& Stop) {
      Stopped = Stop.Kind;
    }
    EXPECT_EQ(Stopped, C.Stop);
    // The value is stored even when the write resets, so the store has to come before the throw.
    EXPECT_EQ(Machine.reset.Peek(), C.Written);
    EXPECT_EQ(sim::TraceMismatch(Machine.trace.Records(), {sim::W8(RESET_CONTROL.Port, C.Written)}),
              "");
  }
}

// The write with bit 2 clear replaces whatever kind was held before it: a port left with every
// bit set, a full reset's bit 3 among them, still gives the kind that write stored.
TEST(ResetControl, TheKindIsTheOneStoredByTheWriteBeforeTheEdge) {
  // Bits 3 and 1 decide: 0xF3 has only bit 1 and is cold, 0xF1 has neither and is warm, 0xFB has
  // bit 3 and is full. Bit 2 is clear in each, so that the second write can raise it.
  const std::pair<uint8_t, StopKind> Cases[] = {
      {0xF3, StopKind::ColdReset}, {0xF1, StopKind::WarmReset}, {0xFB, StopKind::FullReset}};
  for (const auto& [Stored, Kind] : Cases) {
    SCOPED_TRACE("stored " + sim::Hex(Stored));
    sim::Machine Machine;
    Machine.reset.Poke(0xFF);
    // Bit 2 falls here, from 0xFF, so this write must not reset. It stands outside the try, and a
    // stop thrown here would fail the test.
    IoWrite8(RESET_CONTROL.Port, Stored);
    try {
      IoWrite8(RESET_CONTROL.Port, Stored | RESET_CONTROL_RST_CPU);
      ADD_FAILURE() << "no reset";
    } catch (const sim::PlatformStopped& Stop) {
      EXPECT_EQ(Stop.Kind, Kind);
    }
  }
}

TEST(ResetControl, ReadsBackWhatWasStored) {
  sim::Machine Machine;
  IoWrite8(RESET_CONTROL.Port, 0x02);
  EXPECT_EQ(IoRead8(RESET_CONTROL.Port), 0x02);
  // From 0x02 to 0x06 bit 2 rises, so the value stored by a real write, and not only a poked one,
  // leads to a reset.
  EXPECT_THROW(IoWrite8(RESET_CONTROL.Port, 0x06), sim::PlatformStopped);
}

} // namespace
