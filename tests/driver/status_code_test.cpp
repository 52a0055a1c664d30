// SPDX-License-Identifier: BSD-2-Clause-Patent
// The start-up progress code: one report with fixed arguments when the platform has the
// Status Code Runtime protocol, none otherwise.
#include <gtest/gtest.h>

#include "driver/status_code.h"
#include "platform/uefi/status_code_protocol.h"
#include "tests/support/platform_test.h"

namespace {

// Other protocols may be looked up through the same service, so only records carrying the status
// code GUID count.
size_t StatusCodeLookups(sim::Platform& P) {
  size_t Lookups = 0;
  for (const sim::CallRecord& Call : P.firmware.Log().Of("LocateProtocol")) {
    // The test of Call.Guid comes first because the next operand dereferences it; the bool then
    // adds 0 or 1.
    Lookups += Call.Guid && sim::SameGuid(*Call.Guid, EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID);
  }
  return Lookups;
}

class StatusCode : public test_support::PlatformTest {};

TEST_F(StatusCode, ReportsTheProgressCodeOnceWithItsArguments) {
  // The listener must be in place before the driver starts, since the lookups happen during
  // start-up.
  sim::StatusCodeProtocol& Listener = P.firmware.InstallStatusCodeProtocol();
  ASSERT_NO_FATAL_FAILURE(StartDriver());

  ASSERT_EQ(Listener.Reports().size(), 1u);
  const sim::StatusCodeReport& Report = Listener.Reports()[0];
  EXPECT_EQ(Report.Type, EFI_PROGRESS_CODE);
  EXPECT_EQ(Report.Value, 0x00061007u);
  EXPECT_EQ(Report.Instance, 0u);
  EXPECT_EQ(Report.CallerId, nullptr);
  EXPECT_EQ(Report.Data, nullptr);
  // The second step finds the protocol already known.
  EXPECT_EQ(StatusCodeLookups(P), 1u);
}

TEST_F(StatusCode, WithoutTheProtocolLooksTwiceAndReportsNothing) {
  ASSERT_NO_FATAL_FAILURE(StartDriver());
  // A failed lookup is not remembered: the first step and the progress report each search, giving
  // 2 where a found protocol gives 1.
  EXPECT_EQ(StatusCodeLookups(P), 2u);
  EXPECT_EQ(StatusCodeProtocol, nullptr);
}

TEST_F(StatusCode, AReportFailureDoesNotChangeTheEntryStatus) {
  P.firmware.InstallStatusCodeProtocol().SetResult(EFI_DEVICE_ERROR);
  EXPECT_EQ(P.StartDriver(), EFI_SUCCESS);
}

TEST_F(StatusCode, AProtocolInstalledAfterTheEntryIsNeverUsed) {
  ASSERT_NO_FATAL_FAILURE(StartDriver());
  sim::StatusCodeProtocol& Late = P.firmware.InstallStatusCodeProtocol();

  EFI_TIME Time{};
  P.Runtime()->GetTime(&Time, nullptr);
  // Type 7 lies outside the defined reset types, 0 to 3, and the checks below need this call to
  // return.
  P.Runtime()->ResetSystem(static_cast<EFI_RESET_TYPE>(7), EFI_SUCCESS, 0, nullptr);
  EXPECT_TRUE(Late.Reports().empty());
  // Still the two start-up lookups, so neither runtime call searched again.
  EXPECT_EQ(StatusCodeLookups(P), 2u);
}

} // namespace
