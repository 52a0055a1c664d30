// SPDX-License-Identifier: BSD-2-Clause-Patent
#include <string>

#include <gtest/gtest.h>

#include "sim/firmware/firmware.h"

namespace {

TEST(StatusCodeProtocol, RecordsEveryReportWithAllFiveArguments) {
  sim::Firmware Fw;
  EFI_GUID StatusCodeGuid = EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID;
  void* Interface = nullptr;
  EXPECT_EQ(Fw.SystemTable()->BootServices->LocateProtocol(&StatusCodeGuid, nullptr, &Interface),
            EFI_NOT_FOUND);

  sim::StatusCodeProtocol& StatusCode = Fw.InstallStatusCodeProtocol();
  // An error result shows that the configured status reaches the caller.
  StatusCode.SetResult(EFI_DEVICE_ERROR);
  ASSERT_EQ(Fw.SystemTable()->BootServices->LocateProtocol(&StatusCodeGuid, nullptr, &Interface),
            EFI_SUCCESS);
  EFI_GUID Caller{};
  EFI_STATUS_CODE_DATA Data{};
  EXPECT_EQ(static_cast<EFI_STATUS_CODE_PROTOCOL*>(Interface)->ReportStatusCode(
                EFI_PROGRESS_CODE, 0x00061007, 3, &Caller, &Data),
            EFI_DEVICE_ERROR);
  ASSERT_EQ(StatusCode.Reports().size(), 1u);
  const sim::StatusCodeReport& Report = StatusCode.Reports()[0];
  EXPECT_EQ(Report.Type, EFI_PROGRESS_CODE);
  EXPECT_EQ(Report.Value, 0x00061007u);
  EXPECT_EQ(Report.Instance, 3u);
  // Compares addresses and not contents: the report keeps the caller's pointers, which are valid
  // here because both locals are still in scope.
  EXPECT_EQ(Report.CallerId, &Caller);
  EXPECT_EQ(Report.Data, &Data);
}

class SmmBase2 : public testing::TestWithParam<BOOLEAN> {};

TEST_P(SmmBase2, InSmmReportsTheConfiguredAnswer) {
  sim::Firmware Fw;
  Fw.InstallSmmBase2Protocol(GetParam());
  EFI_GUID SmmGuid = EFI_SMM_BASE2_PROTOCOL_GUID;
  void* Found = nullptr;
  ASSERT_EQ(Fw.SystemTable()->BootServices->LocateProtocol(&SmmGuid, nullptr, &Found), EFI_SUCCESS);
  auto* Smm = static_cast<EFI_SMM_BASE2_PROTOCOL*>(Found);
  // Neither FALSE nor TRUE, so either answer proves that the call wrote the output.
  BOOLEAN InSmram = 2;
  EXPECT_EQ(Smm->InSmm(Smm, &InSmram), EFI_SUCCESS);
  EXPECT_EQ(InSmram, GetParam());
  EXPECT_EQ(Smm->InSmm(Smm, nullptr), EFI_INVALID_PARAMETER);

  // Starts non-null to show that the unsupported call clears it.
  EFI_SMM_SYSTEM_TABLE2* Smst = reinterpret_cast<EFI_SMM_SYSTEM_TABLE2*>(&Fw);
  EXPECT_EQ(Smm->GetSmstLocation(Smm, &Smst), EFI_UNSUPPORTED);
  EXPECT_EQ(Smst, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Answers, SmmBase2, testing::Values(FALSE, TRUE), [](const auto& Info) {
  return std::string(Info.param == TRUE ? "InSmram" : "OutsideSmram");
});

TEST(FirmwareInstance, NoneRunningThrows) {
  // Relies on earlier tests having destroyed their firmware, which each holds as a local.
  EXPECT_THROW(sim::Firmware::Current(), std::logic_error);
}

TEST(FirmwareInstance, OnlyOneRunsAtATime) {
  sim::Firmware Fw;
  EXPECT_EQ(&sim::Firmware::Current(), &Fw);
  EXPECT_THROW(sim::Firmware Second, std::logic_error);
}

} // namespace
