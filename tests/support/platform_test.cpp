// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/support/platform_test.h"

namespace test_support {

void PlatformTest::StartDriver() {
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
}

void PlatformTest::StartDriverAndForget() {
  // A failed start returns here, so its trace and call log stay readable.
  ASSERT_NO_FATAL_FAILURE(StartDriver());
  P.machine.trace.Clear();
  P.firmware.Log().Clear();
}

} // namespace test_support
