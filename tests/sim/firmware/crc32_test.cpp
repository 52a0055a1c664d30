// SPDX-License-Identifier: BSD-2-Clause-Patent
#include <gtest/gtest.h>

#include "platform/uefi/metronome_arch_protocol.h"
#include "platform/uefi/real_time_clock_arch_protocol.h"
#include "platform/uefi/reset_arch_protocol.h"
#include "sim/firmware/crc32.h"
#include "sim/firmware/firmware.h"

namespace {

TEST(CalculateCrc32, MatchesTheStandardCheckValue) {
  sim::Firmware Fw;
  char Data[] = "123456789";
  UINT32 Crc = 0;
  // The length 9 leaves out the string's terminating zero. The check value is defined over the
  // nine digits alone, and a tenth byte would change it.
  EXPECT_EQ(Fw.SystemTable()->BootServices->CalculateCrc32(Data, 9, &Crc), EFI_SUCCESS);
  EXPECT_EQ(Crc, 0xCBF43926u);
}

// Each call spoils one argument and keeps the other two valid, so each refusal has a single cause.
TEST(CalculateCrc32, RefusesEmptyOrMissingArguments) {
  sim::Firmware Fw;
  EFI_BOOT_SERVICES* Bs = Fw.SystemTable()->BootServices;
  char Data[4] = {};
  UINT32 Crc = 0;
  EXPECT_EQ(Bs->CalculateCrc32(nullptr, 4, &Crc), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->CalculateCrc32(Data, 0, &Crc), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->CalculateCrc32(Data, 4, nullptr), EFI_INVALID_PARAMETER);
}

TEST(TableCrc32, EveryTableStartsWithAValidChecksum) {
  sim::Firmware Fw;
  EXPECT_TRUE(sim::TableCrc32Valid(Fw.SystemTable()->Hdr));
  EXPECT_TRUE(sim::TableCrc32Valid(Fw.SystemTable()->BootServices->Hdr));
  EXPECT_TRUE(sim::TableCrc32Valid(Fw.SystemTable()->RuntimeServices->Hdr));
}

// The core recomputes the runtime table's checksum when a driver announces its slots by
// installing the Reset or Real Time Clock architectural protocol, and only then. What the table
// held at each installation is kept as it was, checksum included.
struct ArchitecturalInstall {
  const char* Name;
  const EFI_GUID* Protocol;
  // Chooses between the two install services, so that the recomputation is seen to work through
  // both.
  bool Multiple;
  // Whether the checksum is valid again after the installation. It is false for a protocol that
  // announces no runtime slots.
  bool Recomputed;
};

class RuntimeTableChecksum : public testing::TestWithParam<ArchitecturalInstall> {};

// Only its address matters: stored in the table it changes the bytes the checksum covers. The test
// never calls it.
EFI_STATUS EFIAPI StandInTime(EFI_TIME*, EFI_TIME_CAPABILITIES*) {
  return EFI_SUCCESS;
}

TEST_P(RuntimeTableChecksum, FollowsTheInstallation) {
  sim::Firmware Fw;
  EFI_RUNTIME_SERVICES* Rt = Fw.SystemTable()->RuntimeServices;
  Rt->GetTime = StandInTime;
  // Shows that the checksum is stale before the installation. Without this, a valid one afterwards
  // would not prove that it was recomputed.
  ASSERT_FALSE(sim::TableCrc32Valid(Rt->Hdr));

  EFI_HANDLE Handle = nullptr;
  // A local copy, because the install services take a pointer to a non-const GUID while the
  // parameter's is const.
  EFI_GUID Protocol = *GetParam().Protocol;
  EFI_BOOT_SERVICES* Bs = Fw.SystemTable()->BootServices;
  EFI_STATUS Status =
      GetParam().Multiple
          ? Bs->InstallMultipleProtocolInterfaces(&Handle, &Protocol, nullptr, nullptr)
          : Bs->InstallProtocolInterface(&Handle, &Protocol, EFI_NATIVE_INTERFACE, nullptr);
  ASSERT_EQ(Status, EFI_SUCCESS);
  EXPECT_EQ(sim::TableCrc32Valid(Rt->Hdr), GetParam().Recomputed);

  // Changes the live table, so the checks below pass only if the firmware kept a copy and not a
  // pointer to this table. The copy must also be taken after the recomputation, since its checksum
  // is expected to be valid in the same cases.
  Rt->GetTime = nullptr;
  const auto& Kept = Fw.RuntimeTableAtInstallations();
  ASSERT_EQ(Kept.size(), 1u);
  EXPECT_TRUE(sim::SameGuid(Kept[0].Protocol, Protocol));
  EXPECT_EQ(Kept[0].Table.GetTime, StandInTime);
  EXPECT_EQ(sim::TableCrc32Valid(Kept[0].Table.Hdr), GetParam().Recomputed);
}

// Metronome is the counterexample: an architectural protocol whose installation leaves the stale
// checksum alone. Name becomes part of the test's name, so it must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Protocols, RuntimeTableChecksum,
    testing::Values(
        ArchitecturalInstall{"Reset", &EFI_RESET_ARCH_PROTOCOL_GUID, false, true},
        ArchitecturalInstall{"RealTimeClock", &EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID, true, true},
        ArchitecturalInstall{"Metronome", &EFI_METRONOME_ARCH_PROTOCOL_GUID, false, false}),
    [](const auto& Info) { return Info.param.Name; });

} // namespace
