// SPDX-License-Identifier: BSD-2-Clause-Patent
// The fault matrix of the switch to virtual addresses: each ConvertPointer call fails with
// each status the firmware may give. The pointer keeps its physical value and the services go
// on using it; on this platform, whose map moves the window and retires the physical table,
// that use faults. Rows the driver's rules decide say "Decided:".
#include <gtest/gtest.h>

#include "board/board_settings.h"
#include "platform/chipset_io.h"
#include "platform/firmware_services.h"
#include "sim/harness/capsule_pending_setup.h"
#include "tests/support/platform_test.h"

#include "fault_statuses.h"

namespace fault_matrix {
namespace {

using sim::FirmwareService;

class ConversionFault : public test_support::StartedPlatformTest,
                        public testing::WithParamInterface<EFI_STATUS> {
protected:
  void SwitchFailing(UINT64 Address) {
    P.firmware.Faults().Fail(FirmwareService::ConvertPointer, GetParam(), Address);
    P.firmware.ExitBootServices();
    ASSERT_EQ(P.firmware.SetVirtualAddressMap(), EFI_SUCCESS);
  }
};

class WindowConversion : public ConversionFault {};
TEST_P(WindowConversion, LeavesTheWindowPhysical) {
  SCOPED_TRACE("Decided: ConvertPointer's status is not examined; the window keeps its physical "
               "address and the capsule sleep preparation uses it");
  ASSERT_NO_FATAL_FAILURE(SwitchFailing(BOARD_CHIPSET_MMIO_BASE));
  EXPECT_EQ(ChipsetMmioBase, BOARD_CHIPSET_MMIO_BASE);
  EXPECT_EQ(RuntimeServices, P.firmware.VirtualRuntimeServices());
  // A warm reset by the platform-specific fallback with a capsule pending prepares the sleep,
  // which writes the window.
  sim::MakeCapsulePending(P);
  EXPECT_THROW(P.Runtime()->ResetSystem(EfiResetPlatformSpecific, EFI_SUCCESS, 0, nullptr),
               sim::BusFault);
}
FAULT_ROWS(WindowConversion, ConvertPointerStatuses);

class RuntimeTableConversion : public ConversionFault {};
TEST_P(RuntimeTableConversion, LeavesTheTablePhysical) {
  SCOPED_TRACE("Decided: ConvertPointer's status is not examined; the table pointer keeps its "
               "physical value and the variable calls use it");
  ASSERT_NO_FATAL_FAILURE(SwitchFailing(sim::Address(P.firmware.PhysicalRuntimeServices())));
  EXPECT_EQ(RuntimeServices, P.firmware.PhysicalRuntimeServices());
  EXPECT_EQ(ChipsetMmioBase, sim::FirmwareOptions{}.ChipsetWindowVirtualBase);
  EFI_TIME Time = {};
  ASSERT_EQ(P.Runtime()->GetTime(&Time, nullptr), EFI_SUCCESS);
  Time.TimeZone = 120;
  EXPECT_THROW(P.Runtime()->SetTime(&Time), sim::FirmwareMisuse);
}
FAULT_ROWS(RuntimeTableConversion, ConvertPointerStatuses);

} // namespace
} // namespace fault_matrix
