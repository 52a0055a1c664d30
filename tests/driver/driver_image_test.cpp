// SPDX-License-Identifier: BSD-2-Clause-Patent
// Every platform starts from a freshly loaded image: what one test's driver changed is gone
// for the next, as after a new load of the image from flash.
#include <gtest/gtest.h>

#include "board/board_settings.h"
#include "platform/chipset_io.h"
#include "platform/firmware_services.h"
#include "reset/reset_system_group.h"
#include "sim/harness/platform.h"

namespace {

TEST(DriverImage, EachPlatformLoadsTheImageAfresh) {
  {
    sim::Platform P;
    P.firmware.Faults().Fail(sim::FirmwareService::CreateEvent, EFI_OUT_OF_RESOURCES);
    ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
    P.firmware.ExitBootServices();
    ASSERT_EQ(P.firmware.SetVirtualAddressMap(), EFI_SUCCESS);
    ASSERT_EQ(AfterExitBootServices, TRUE);
    ASSERT_NE(ChipsetMmioBase, BOARD_CHIPSET_MMIO_BASE);
  }
  sim::Platform Fresh;
  EXPECT_EQ(BootServices, nullptr);
  EXPECT_EQ(RuntimeServices, nullptr);
  EXPECT_EQ(AfterExitBootServices, FALSE);
  EXPECT_EQ(ResetSystemEvent, nullptr);
  EXPECT_EQ(ChipsetMmioBase, BOARD_CHIPSET_MMIO_BASE);
}

} // namespace
