// SPDX-License-Identifier: BSD-2-Clause-Patent
// ExitBootServices and the switch to virtual addresses, end to end on the simulated firmware:
// afterwards the services work through the converted pointers alone, since the firmware makes
// the old physical runtime table and chipset window unusable.
#include <gtest/gtest.h>

#include <optional>

#include "board/board_settings.h"
#include "driver/runtime_transition.h"
#include "platform/chipset_io.h"
#include "platform/firmware_services.h"
#include "platform/uefi/event_groups.h"
#include "sim/firmware/guid.h"
#include "tests/support/case_printer.h"
#include "tests/support/platform_test.h"

namespace {

using sim::FirmwareService;

struct RuntimeTransition : test_support::PlatformTest {
  EFI_RUNTIME_SERVICES* Physical = P.firmware.PhysicalRuntimeServices();
  const sim::FirmwareOptions Defaults;

  // Converted pointers, in the order the driver asked for them.
  std::vector<UINT64> ConvertedAddresses() {
    std::vector<UINT64> Addresses;
    for (const sim::CallRecord& Call : P.firmware.Log().Of("ConvertPointer")) {
      Addresses.push_back(Call.Arguments.at(1));
    }
    return Addresses;
  }
};

TEST_F(RuntimeTransition, ServicesWorkThroughTheConvertedPointersAlone) {
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  EFI_BOOT_SERVICES* Boot = BootServices;

  P.firmware.ExitBootServices();
  EXPECT_EQ(AfterExitBootServices, TRUE);
  EXPECT_EQ(RuntimeServicesAtExit, Physical);
  EXPECT_EQ(RuntimeServices, Physical);

  ASSERT_EQ(P.firmware.SetVirtualAddressMap(), EFI_SUCCESS);
  EXPECT_EQ(RuntimeServices, P.firmware.VirtualRuntimeServices());
  EXPECT_EQ(ChipsetMmioBase, Defaults.ChipsetWindowVirtualBase);
  EXPECT_EQ(RuntimeServicesAtExit, Physical);
  EXPECT_EQ(BootServices, Boot);

  // A new time zone makes SetTime store "EfiTime" through the runtime table; the window read
  // goes through the converted base. Either through a physical pointer would throw.
  EFI_TIME Time{};
  ASSERT_EQ(P.Runtime()->GetTime(&Time, nullptr), EFI_SUCCESS);
  Time.TimeZone = -300;
  EXPECT_EQ(P.Runtime()->SetTime(&Time), EFI_SUCCESS);
  EXPECT_NO_THROW(ReadRegister(WINDOW_PM_TIMER));
  EXPECT_EQ(P.firmware.Log().Count("SetVariable", sim::FirmwarePhase::Virtual), 1u);
}

// ConvertChipsetMmioBase fetches ConvertPointer through RuntimeServices, so it must run before
// ConvertRuntimeServices changes that pointer: the creation order of their events gives this.
TEST_F(RuntimeTransition, ConvertsTheWindowBaseBeforeTheRuntimeTable) {
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  P.firmware.ExitBootServices();
  ASSERT_EQ(P.firmware.SetVirtualAddressMap(), EFI_SUCCESS);
  EXPECT_EQ(ConvertedAddresses(),
            (std::vector<UINT64>{sim::Address(&ChipsetMmioBase), sim::Address(&RuntimeServices)}));
  for (const sim::CallRecord& Call : P.firmware.Log().Of("ConvertPointer")) {
    EXPECT_EQ(Call.Arguments.at(0), 0u) << "DebugDisposition";
    EXPECT_EQ(Call.Tpl, TPL_NOTIFY);
  }
}

// A pointer whose conversion cannot be made keeps its physical value; the other one is still
// converted.
struct UnconvertedCase {
  const char* Name;
  bool WindowInMemoryMap;
  std::optional<UINT64> FailedConversion; // the address ConvertPointer fails for
  bool VirtualAddressChangeEvents;
  bool RuntimeServicesConverted;
};

void PrintTo(const UnconvertedCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("WindowInMemoryMap", Case.WindowInMemoryMap)
      .Field("FailedConversion", Case.FailedConversion)
      .Field("VirtualAddressChangeEvents", Case.VirtualAddressChangeEvents)
      .Field("RuntimeServicesConverted", Case.RuntimeServicesConverted);
}

class Unconverted : public ::testing::TestWithParam<UnconvertedCase> {};

TEST_P(Unconverted, PointerKeepsItsPhysicalValue) {
  const UnconvertedCase& Case = GetParam();
  sim::FirmwareOptions Options;
  Options.ChipsetWindowIsRuntimeMmio = Case.WindowInMemoryMap;
  sim::Platform P(Options);
  if (Case.FailedConversion) {
    P.firmware.Faults().Fail(FirmwareService::ConvertPointer, EFI_NOT_FOUND,
                             *Case.FailedConversion);
  }
  if (!Case.VirtualAddressChangeEvents) {
    P.firmware.Faults().Fail(FirmwareService::CreateEventEx, EFI_OUT_OF_RESOURCES,
                             EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE);
  }
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  P.firmware.ExitBootServices();
  ASSERT_EQ(P.firmware.SetVirtualAddressMap(), EFI_SUCCESS);

  EXPECT_EQ(ChipsetMmioBase, BOARD_CHIPSET_MMIO_BASE);
  EXPECT_EQ(RuntimeServices, Case.RuntimeServicesConverted ? P.firmware.VirtualRuntimeServices()
                                                           : P.firmware.PhysicalRuntimeServices());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Unconverted,
    ::testing::Values(UnconvertedCase{"ConversionFails", true, UINT64{BOARD_CHIPSET_MMIO_BASE},
                                      true, true},
                      UnconvertedCase{"WindowNotInTheMemoryMap", false, std::nullopt, true, true},
                      UnconvertedCase{"NoEvents", true, std::nullopt, false, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Without the ExitBootServices event no copy of the table is taken; the table RuntimeServices
// holds is still the physical one during the switch and converts itself.
TEST_F(RuntimeTransition, WithoutTheExitBootServicesEventTheTableStillConverts) {
  P.firmware.Faults().Fail(FirmwareService::CreateEvent, EFI_OUT_OF_RESOURCES,
                           EFI_EVENT_GROUP_EXIT_BOOT_SERVICES);
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  EXPECT_EQ(AfterExitBootServices, TRUE);
  P.firmware.ExitBootServices();
  EXPECT_EQ(RuntimeServicesAtExit, nullptr);
  ASSERT_EQ(P.firmware.SetVirtualAddressMap(), EFI_SUCCESS);
  EXPECT_EQ(RuntimeServices, P.firmware.VirtualRuntimeServices());
  EXPECT_EQ(ChipsetMmioBase, Defaults.ChipsetWindowVirtualBase);
}

TEST_F(RuntimeTransition, ExitBootServicesWithTheFlagAlreadySetKeepsItSet) {
  P.firmware.Faults().Fail(FirmwareService::CreateEventEx, EFI_OUT_OF_RESOURCES,
                           EFI_EVENT_GROUP_RESET_SYSTEM);
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  ASSERT_EQ(AfterExitBootServices, TRUE);
  P.firmware.ExitBootServices();
  EXPECT_EQ(AfterExitBootServices, TRUE);
  EXPECT_EQ(RuntimeServicesAtExit, Physical);
}

} // namespace
