// SPDX-License-Identifier: BSD-2-Clause-Patent
// The power cut itself, which the matrix rests on: a cut before step N leaves exactly the N
// steps before it made, processor operations are not steps, a SetVariable is one and is
// either made whole or not at all, and what a cut keeps comes back whole on a fresh platform.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/registers/cmos.h"
#include "rtc/rtc_variables.h"
#include "sim/harness/power_cut.h"

namespace {

// CMOS memory bytes the driver does not use, written through the ports one after another.
constexpr uint8_t kFirstByte = 0x40;
constexpr uint8_t kBytes = 4;

// Each byte is two port writes (index, data) with a processor operation before them.
void WriteBytes(sim::Platform& P) {
  for (uint8_t I = 0; I < kBytes; ++I) {
    P.machine.DisableInterrupts();
    P.machine.PortWrite(CMOS_INDEX.Port, 1, kFirstByte + I);
    P.machine.PortWrite(CMOS_DATA.Port, 1, 0xA0 + I);
  }
}

TEST(PowerCutter, MakesTheStepsBeforeTheCutAndNoneAfter) {
  {
    sim::Platform Whole;
    sim::PowerCutter Count(Whole);
    WriteBytes(Whole);
    EXPECT_EQ(Count.Steps(), 2u * kBytes) << "port accesses only";
  }
  for (uint64_t Cut = 0; Cut < 2u * kBytes; ++Cut) {
    SCOPED_TRACE("cut before step " + std::to_string(Cut));
    sim::Platform P;
    std::vector<uint8_t> Before;
    for (uint8_t I = 0; I < kBytes; ++I) {
      Before.push_back(P.machine.cmos.Peek(kFirstByte + I));
    }
    std::optional<uint64_t> CutAt;
    {
      sim::PowerCutter Cutter(P, Cut);
      try {
        WriteBytes(P);
      } catch (const sim::PowerCut& Stop) {
        CutAt = Stop.Step;
      }
      EXPECT_EQ(Cutter.Steps(), Cut);
    }
    ASSERT_EQ(CutAt, Cut);
    // The access the cut came before never reached the bus.
    uint64_t PortAccesses = 0;
    for (const sim::Access& A : P.machine.trace.Records()) {
      PortAccesses += A.Kind == sim::AccessKind::Port;
    }
    EXPECT_EQ(PortAccesses, Cut);
    // A byte is written once its data write (the odd step) was made.
    for (uint8_t I = 0; I < kBytes; ++I) {
      const bool Written = 2u * I + 1 < Cut;
      EXPECT_EQ(P.machine.cmos.Peek(kFirstByte + I), Written ? 0xA0 + I : Before[I]) << int{I};
    }
  }
}

// Step 0 is the SetVariable, step 1 a port write after it.
TEST(PowerCutter, CutsBeforeASetVariableOrAfterIt) {
  const TimeZoneRecord Zone = {-300, 1};
  for (uint64_t Cut : {0u, 1u}) {
    SCOPED_TRACE("cut before step " + std::to_string(Cut));
    sim::Platform P;
    std::optional<uint64_t> CutAt;
    {
      sim::PowerCutter Cutter(P, Cut);
      try {
        P.Runtime()->SetVariable(EfiTimeVariableName, &RtcVariableGuid, RTC_VARIABLE_ATTRIBUTES,
                                 sizeof(Zone), &Zone);
        P.machine.PortWrite(CMOS_INDEX.Port, 1, kFirstByte);
      } catch (const sim::PowerCut& Stop) {
        CutAt = Stop.Step;
      }
    }
    EXPECT_EQ(CutAt, Cut);
    const sim::Variable* Stored = P.firmware.Variables().Find(EfiTimeVariableName, RtcVariableGuid);
    if (Cut == 0) {
      EXPECT_EQ(Stored, nullptr);
    } else {
      ASSERT_NE(Stored, nullptr);
      EXPECT_EQ(Stored->Data.size(), sizeof(Zone));
    }
  }
}

TEST(PowerCutter, KeptStateComesBackOnAFreshPlatform) {
  sim::NonVolatileState Kept;
  {
    sim::Platform Old;
    for (unsigned I = 0; I < Kept.Cmos.size(); ++I) {
      Old.machine.cmos.Poke(static_cast<uint8_t>(I), static_cast<uint8_t>(I ^ 0x5A));
    }
    for (unsigned I = 0; I < Kept.ExtendedCmos.size(); ++I) {
      Old.machine.cmos.PokeExtended(static_cast<uint8_t>(I), static_cast<uint8_t>(~I));
    }
    Old.firmware.Variables().Put(
        {EfiTimeVariableName, RtcVariableGuid, RTC_VARIABLE_ATTRIBUTES, {0x01, 0x02, 0x03}});
    Kept = sim::KeepNonVolatileState(Old);
  }
  sim::Platform Fresh;
  sim::RestoreNonVolatileState(Fresh, Kept);
  const sim::NonVolatileState Back = sim::KeepNonVolatileState(Fresh);
  EXPECT_EQ(Back.Cmos, Kept.Cmos);
  EXPECT_EQ(Back.ExtendedCmos, Kept.ExtendedCmos);
  const sim::Variable* Zone = Fresh.firmware.Variables().Find(EfiTimeVariableName, RtcVariableGuid);
  ASSERT_NE(Zone, nullptr);
  EXPECT_EQ(Zone->Attributes, RTC_VARIABLE_ATTRIBUTES);
  EXPECT_EQ(Zone->Data, (std::vector<UINT8>{0x01, 0x02, 0x03}));
}

} // namespace
