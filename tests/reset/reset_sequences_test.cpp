// SPDX-License-Identifier: BSD-2-Clause-Patent
// The register sequence of each reset type, with no capsule pending.
#include <array>
#include <cstring>
#include <optional>

#include "platform/firmware_services.h"
#include "platform/registers/acpi_pm.h"
#include "platform/registers/pm_registers.h"
#include "platform/registers/reset_control.h"
#include "reset/reset_hooks.h"
#include "reset/reset_sequences.h"
#include "reset/reset_system.h"
#include "sim/harness/capsule_pending_setup.h"
#include "sim/machine/trace_decoder.h"
#include "sim/machine/trace_match.h"
#include "tests/reset/reset_fixture.h"
#include "tests/support/board_lists.h"
#include "tests/support/case_printer.h"

namespace reset_test {
namespace {

using sim::R16;
using sim::R8;
using sim::W16;
using sim::W32;
using sim::W8;

struct SequenceCase {
  const char* Name;
  EFI_RESET_TYPE Type;
  bool PlatformGuid; // ResetData holds exactly PlatformResetGuid
  BOOLEAN FullReset;
  uint8_t Pm10Before;
  // The reset control and PM register accesses, in order.
  std::vector<sim::ExpectedAccess> Expected;
  uint8_t Pm10After;
  sim::StopKind Stop;
};

void PrintTo(const SequenceCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Type", Case.Type)
      .Field("PlatformGuid", Case.PlatformGuid)
      .Field("FullReset", Case.FullReset)
      .Field("Pm10Before", Case.Pm10Before)
      .Field("Pm10After", Case.Pm10After)
      .Field("Stop", sim::StopKindName(Case.Stop));
}

class ResetSequenceTest : public ResetTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(ResetSequenceTest, WritesTheResetControlInOrder) {
  const SequenceCase& Case = GetParam();
  P.machine.reset.Poke(kResetControlBefore);
  P.machine.pm.Poke(PM_RESET_CONTROL.Index, Case.Pm10Before);
  FullResetEnabled = Case.FullReset;

  const Outcome Result =
      Case.PlatformGuid ? CallResetSystemWithPlatformGuid(Case.Type) : CallResetSystem(Case.Type);

  EXPECT_EQ(Result, Outcome::Stopped(Case.Stop));
  EXPECT_EQ(sim::TraceMismatch(PortAccesses({RESET_CONTROL.Port, PM_INDEX.Port, PM_DATA.Port}),
                               Case.Expected),
            "");
  EXPECT_EQ(P.machine.pm.Peek(PM_RESET_CONTROL.Index), Case.Pm10After);
  EXPECT_EQ(PostCodes(), test_support::ResetPostCodes(static_cast<uint8_t>(Case.Type)));
}

INSTANTIATE_TEST_SUITE_P(
    , ResetSequenceTest,
    ::testing::Values(
        // PM register 0x10 with every bit but the one the cold sequence sets, and with all of
        // them for the platform's sequence, which clears it.
        SequenceCase{"Cold",
                     EfiResetCold,
                     false,
                     FALSE,
                     0xFD,
                     {R8(0xCF9, 0xFF), W8(0xCD6, 0x10), R8(0xCD7, 0xFD), W8(0xCD6, 0x10),
                      W8(0xCD7, 0xFF), W8(0xCF9, 0xF3), W8(0xCF9, 0xF7)},
                     0xFF,
                     sim::StopKind::ColdReset},
        SequenceCase{"ColdFull",
                     EfiResetCold,
                     false,
                     TRUE,
                     0xFD,
                     {R8(0xCF9, 0xFF), W8(0xCD6, 0x10), R8(0xCD7, 0xFD), W8(0xCD6, 0x10),
                      W8(0xCD7, 0xFF), W8(0xCF9, 0xFB), W8(0xCF9, 0xFF)},
                     0xFF,
                     sim::StopKind::FullReset},
        // PM register 0x10 is not touched, and a full reset is never asked for.
        SequenceCase{"Warm",
                     EfiResetWarm,
                     false,
                     TRUE,
                     0xFD,
                     {R8(0xCF9, 0xFF), W8(0xCF9, 0xF1), W8(0xCF9, 0xF7)},
                     0xFD,
                     sim::StopKind::WarmReset},
        // Fixed values, without reading the port first.
        SequenceCase{"PlatformSpecific",
                     EfiResetPlatformSpecific,
                     true,
                     FALSE,
                     0xFF,
                     {W8(0xCD6, 0x10), R8(0xCD7, 0xFF), W8(0xCD6, 0x10), W8(0xCD7, 0xFD),
                      W8(0xCF9, 0x02), W8(0xCF9, 0x06)},
                     0xFD,
                     sim::StopKind::ColdReset}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct GuidCase {
  const char* Name;
  size_t GuidOffset;    // where the GUID lies in the buffer
  size_t PointerOffset; // where ResetData points into the buffer
  size_t DataSize;
  bool NullData;
  std::optional<size_t> AlteredByte; // the board's GUID with this byte changed: another GUID
  bool PlatformSequence;
};

void PrintTo(const GuidCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("GuidOffset", Case.GuidOffset)
      .Field("PointerOffset", Case.PointerOffset)
      .Field("DataSize", Case.DataSize)
      .Field("NullData", Case.NullData)
      .Field("AlteredByte", Case.AlteredByte)
      .Field("PlatformSequence", Case.PlatformSequence);
}

class PlatformResetGuidTest : public ResetTest, public ::testing::WithParamInterface<GuidCase> {};

TEST_P(PlatformResetGuidTest, ChoosesThePlatformSequenceOnlyForTheGuidAtTheStart) {
  const GuidCase& Case = GetParam();
  P.machine.reset.Poke(kResetControlBefore);
  std::array<uint8_t, 48> Buffer{};
  std::array<uint8_t, sizeof(EFI_GUID)> Guid = PlatformResetGuidBytes();
  if (Case.AlteredByte) {
    Guid.at(*Case.AlteredByte) ^= 0x01;
  }
  std::memcpy(Buffer.data() + Case.GuidOffset, Guid.data(), Guid.size());
  void* Data = Case.NullData ? nullptr : Buffer.data() + Case.PointerOffset;

  EXPECT_EQ(CallResetSystem(EfiResetPlatformSpecific, Case.DataSize, Data),
            Outcome::Stopped(Case.PlatformSequence ? sim::StopKind::ColdReset
                                                   : sim::StopKind::WarmReset));

  // The platform sequence writes fixed values; the warm one keeps the port's other bits.
  const std::vector<uint32_t> Expected =
      Case.PlatformSequence ? std::vector<uint32_t>{0x02, 0x06} : std::vector<uint32_t>{0xF1, 0xF7};
  EXPECT_EQ(PortWrites(RESET_CONTROL.Port), Expected);
  EXPECT_EQ(PostCodes(), test_support::ResetPostCodes(EfiResetPlatformSpecific));
}

INSTANTIATE_TEST_SUITE_P(
    , PlatformResetGuidTest,
    ::testing::Values(GuidCase{"Exactly16Bytes", 0, 0, 16, false, {}, true},
                      GuidCase{"GuidThenMore", 0, 0, 40, false, {}, true},
                      GuidCase{"Unaligned", 1, 1, 16, false, {}, true},
                      GuidCase{"Only15Bytes", 0, 0, 15, false, {}, false},
                      GuidCase{"NoBytes", 0, 0, 0, false, {}, false},
                      GuidCase{"NullData", 0, 0, 16, true, {}, false},
                      GuidCase{"GuidAtOffset2", 2, 0, 18, false, {}, false},
                      GuidCase{"OtherGuidFirstByte", 0, 0, 16, false, 0, false},
                      GuidCase{"OtherGuidLastByte", 0, 0, 16, false, 15, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ResetTest, ShutdownTakesThePm1AndGpe0BlocksFromThePmRegisters) {
  // Blocks moved away from the fixed addresses that the capsule paths use, so that only bases
  // read from the PM registers reach them.
  const auto SetBase = [&](uint8_t LowIndex, uint16_t Base) {
    P.machine.pm.Poke(LowIndex, static_cast<uint8_t>(Base));
    P.machine.pm.Poke(static_cast<uint8_t>(LowIndex + 1), static_cast<uint8_t>(Base >> 8));
  };
  SetBase(PM_GPE0_BLK.LowIndex, 0x0940);
  SetBase(PM_PM1_EVT_BLK.LowIndex, 0x0900);
  SetBase(PM_PM1_CNT_BLK.LowIndex, 0x0904);
  P.machine.acpi.SetGpe0Enable(0xFFFFFFFF);
  P.machine.acpi.RaisePm1Status(PM1_STS_WAK | PM1_STS_PWRBTN);
  // SLP_TYP 2 and every bit outside the sleep fields: bit 11 must go, bits 10, 12 and 13 come,
  // the rest stays.
  P.machine.acpi.SetPm1Control(0xCBFF);

  EXPECT_EQ(CallResetSystem(EfiResetShutdown), Outcome::Slept(5));

  std::vector<sim::ExpectedAccess> Expected;
  for (const uint8_t Code : test_support::ResetPostCodes(EfiResetShutdown)) {
    Expected.push_back(W8(0x80, Code));
  }
  Expected.insert(Expected.end(),
                  {W8(0xCD6, 0x68), R8(0xCD7, 0x40), W8(0xCD6, 0x69), R8(0xCD7, 0x09),
                   W32(0x944, 0), W8(0xCD6, 0x60), R8(0xCD7, 0x00), W8(0xCD6, 0x61),
                   R8(0xCD7, 0x09), W16(0x900, 0x8100), W8(0xCD6, 0x62), R8(0xCD7, 0x04),
                   W8(0xCD6, 0x63), R8(0xCD7, 0x09), R16(0x904, 0xCBFF), W16(0x904, 0xF7FF),
                   W8(0x80, 0x05)});
  EXPECT_EQ(sim::TraceMismatch(
                PortAccesses({PM_INDEX.Port, PM_DATA.Port, 0x900, 0x904, 0x944, 0x80}), Expected),
            "");
  EXPECT_EQ(P.machine.acpi.Gpe0Enable(), 0u);
  EXPECT_EQ(P.machine.acpi.Pm1Status() & (PM1_STS_WAK | PM1_STS_PWRBTN), 0);
}

struct UnknownTypeCase {
  UINT32 Type;
  uint8_t PostCode;
};

void PrintTo(const UnknownTypeCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, "UnknownTypeCase")
      .Field("Type", Case.Type)
      .Field("PostCode", Case.PostCode);
}

class UnknownResetTypeTest : public ResetTest,
                             public ::testing::WithParamInterface<UnknownTypeCase> {};

TEST_P(UnknownResetTypeTest, RunsTheHooksAndReturns) {
  const UnknownTypeCase& Case = GetParam();
  sim::MakeCapsulePending(P);

  EXPECT_EQ(CallResetSystem(static_cast<EFI_RESET_TYPE>(Case.Type)), Outcome::Returned());

  EXPECT_EQ(PostCodes(), test_support::ResetPostCodes(Case.PostCode));
  // Nothing but the board's hooks: the call makes the accesses they make when called one after
  // the other with its arguments on a platform in the same state, and no others.
  const std::vector<sim::Access> Call(P.machine.trace.Records().begin(),
                                      P.machine.trace.Records().end());
  P.PowerOn();
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  sim::MakeCapsulePending(P);
  for (const RESET_HOOK* Hook = ResetHookList; *Hook != nullptr; ++Hook) {
    (*Hook)(static_cast<EFI_RESET_TYPE>(Case.Type), EFI_SUCCESS, 0, nullptr);
  }
  EXPECT_EQ(sim::TraceMismatch(Call, sim::AsExpected(P.machine.trace.Records())), "");
}

INSTANTIATE_TEST_SUITE_P(, UnknownResetTypeTest,
                         ::testing::Values(UnknownTypeCase{4, 0x04}, UnknownTypeCase{7, 0x07},
                                           UnknownTypeCase{0x1FF, 0xFF},
                                           UnknownTypeCase{0x80000000, 0x00}),
                         [](const auto& Info) { return "Type" + sim::Hex(Info.param.Type); });

} // namespace
} // namespace reset_test
