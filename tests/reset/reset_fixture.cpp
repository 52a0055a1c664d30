// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/reset/reset_fixture.h"

#include <algorithm>
#include <cstring>

#include "reset/reset_system.h"
#include "tests/support/case_printer.h"

namespace reset_test {

void PrintTo(const Outcome& O, std::ostream* Out) {
  if (!O.Stop) {
    *Out << "returned";
    return;
  }
  *Out << sim::StopKindName(*O.Stop);
  if (*O.Stop == sim::StopKind::Sleep) {
    *Out << " S" << int{O.SleepType};
  }
}

std::array<uint8_t, sizeof(EFI_GUID)> PlatformResetGuidBytes() {
  std::array<uint8_t, sizeof(EFI_GUID)> Bytes;
  std::memcpy(Bytes.data(), &PlatformResetGuid, Bytes.size());
  return Bytes;
}

void PrintTo(const SmmCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Installed", Case.Installed)
      .Field("InSmram", Case.InSmram)
      .Field("InSmmFails", Case.InSmmFails);
}

const std::vector<SmmCase> kSmmCases = {
    {"NoSmmBase2", false, FALSE, false, false},
    {"OutsideSmram", true, FALSE, false, false},
    {"InSmram", true, TRUE, false, true},
    {"InSmmFails", true, TRUE, true, false},
};

std::string SmmCaseName(const ::testing::TestParamInfo<SmmCase>& Info) {
  return Info.param.Name;
}

void ArmSmm(sim::Platform& P, const SmmCase& Case) {
  if (Case.Installed) {
    P.firmware.InstallSmmBase2Protocol(Case.InSmram);
  }
  if (Case.InSmmFails) {
    P.firmware.Faults().Fail(sim::FirmwareService::InSmm, EFI_DEVICE_ERROR);
  }
}

Outcome RunUntilStopped(const std::function<void()>& Body) {
  try {
    Body();
  } catch (const sim::PlatformStopped& Stop) {
    return {Stop.Kind, Stop.SleepType};
  }
  return Outcome::Returned();
}

void ResetTest::StartDriverAndForget() {
  ASSERT_NO_FATAL_FAILURE(PlatformTest::StartDriverAndForget());
  // The recorder keeps the codes of the start, so they are skipped by position; reached only if
  // the start did not fail fatally.
  post_codes_at_start_ = P.machine.post.Codes().size();
}

Outcome ResetTest::CallResetSystem(EFI_RESET_TYPE Type, UINTN DataSize, void* Data) {
  EFI_RUNTIME_SERVICES* Runtime = P.Runtime();
  return RunUntilStopped([&] { Runtime->ResetSystem(Type, EFI_SUCCESS, DataSize, Data); });
}

Outcome ResetTest::CallResetSystemWithPlatformGuid(EFI_RESET_TYPE Type) {
  std::array<uint8_t, sizeof(EFI_GUID)> Data = PlatformResetGuidBytes();
  return CallResetSystem(Type, Data.size(), Data.data());
}

std::vector<uint8_t> ResetTest::PostCodes() const {
  // The recorder must not shrink after the start, or the saved position would lie past its end.
  const std::vector<uint8_t>& All = P.machine.post.Codes();
  return {All.begin() + static_cast<std::ptrdiff_t>(post_codes_at_start_), All.end()};
}

std::vector<uint32_t> ResetTest::PortWrites(uint16_t Port) const {
  std::vector<uint32_t> Values;
  for (const sim::Access& A : P.machine.trace.Select(sim::PortWrites(Port))) {
    Values.push_back(static_cast<uint32_t>(A.Value));
  }
  return Values;
}

std::vector<sim::Access> ResetTest::PortAccesses(std::initializer_list<uint16_t> Ports) const {
  return P.machine.trace.Select([&](const sim::Access& A) {
    // The kind is tested first because MMIO and CPU records use the same Address field, where a
    // number could match a port by chance.
    return A.Kind == sim::AccessKind::Port &&
           std::find(Ports.begin(), Ports.end(), A.Address) != Ports.end();
  });
}

} // namespace reset_test
