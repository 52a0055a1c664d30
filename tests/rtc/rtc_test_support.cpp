// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "rtc_test_support.h"

#include "platform/registers/cmos.h"
#include "rtc/rtc_variables.h"

namespace rtc_test {

std::vector<sim::ExpectedAccess> RegisterRead(uint8_t Index, std::optional<uint8_t> Value,
                                              uint8_t Nmi) {
  // The OR of two uint8_t values is an int, so it is cast back to a byte: Nmi 0x80 with Index 0x0A
  // expects 0x8A.
  return {sim::R8(CMOS_INDEX.Port), sim::W8(CMOS_INDEX.Port, static_cast<uint8_t>(Nmi | Index)),
          sim::R8(CMOS_DATA.Port, Value)};
}

std::vector<sim::ExpectedAccess> RegisterWrite(uint8_t Index, uint8_t Value, uint8_t Nmi) {
  return {sim::R8(CMOS_INDEX.Port), sim::W8(CMOS_INDEX.Port, static_cast<uint8_t>(Nmi | Index)),
          sim::W8(CMOS_DATA.Port, Value)};
}

namespace {

// Pair is a copy, edited in place: its three port accesses become five entries with interrupts on
// before, four with them off.
std::vector<sim::ExpectedAccess> Masked(std::vector<sim::ExpectedAccess> Pair, Outer Before) {
  Pair.insert(Pair.begin(), sim::Cpu(sim::CpuOp::DisableInterrupts));
  if (Before == Outer::InterruptsOn) {
    Pair.push_back(sim::Cpu(sim::CpuOp::EnableInterrupts));
  }
  return Pair;
}

} // namespace

void PrintTo(Outer Before, std::ostream* Out) {
  *Out << (Before == Outer::InterruptsOn ? "InterruptsOn" : "InterruptsOff");
}

std::vector<sim::ExpectedAccess> MaskedRead(uint8_t Index, std::optional<uint8_t> Value,
                                            Outer Before) {
  // Nmi stays at its default of 0, so the expected index has a clear NMI bit.
  return Masked(RegisterRead(Index, Value), Before);
}

std::vector<sim::ExpectedAccess> MaskedWrite(uint8_t Index, uint8_t Value, Outer Before) {
  return Masked(RegisterWrite(Index, Value), Before);
}

std::vector<sim::ExpectedAccess>
Join(std::initializer_list<std::vector<sim::ExpectedAccess>> Pieces) {
  std::vector<sim::ExpectedAccess> All;
  for (const auto& Piece : Pieces) {
    // An empty piece adds nothing, so a caller can pass an optional step as an empty vector.
    All.insert(All.end(), Piece.begin(), Piece.end());
  }
  return All;
}

std::optional<std::vector<uint8_t>> RtcTest::Stored(const std::u16string& Name) {
  const sim::Variable* V = P.firmware.Variables().Find(Name, RtcVariableGuid);
  if (V == nullptr) {
    return std::nullopt;
  }
  // A mismatch fails the test but still returns the data; a test that expects other attributes
  // looks in the store itself.
  EXPECT_EQ(V->Attributes, RTC_VARIABLE_ATTRIBUTES);
  return V->Data;
}

void RtcTest::Store(const std::u16string& Name, std::vector<uint8_t> Data) {
  // This bypasses SetVariable, so the call log does not count it.
  P.firmware.Variables().Put({Name, RtcVariableGuid, RTC_VARIABLE_ATTRIBUTES, std::move(Data)});
}

void RtcTest::FailVariable(sim::FirmwareService Service, const std::u16string& Name,
                           EFI_STATUS Status) {
  P.firmware.Faults().Fail(Service, Status, Name);
}

std::vector<RegisterAccess> RtcTest::RegisterWrites() {
  std::vector<RegisterAccess> Writes;
  for (const RegisterAccess& A : Registers()) {
    if (A.Dir == sim::Direction::Write) {
      Writes.push_back(A);
    }
  }
  return Writes;
}

void RtcTest::StallBeforeDataRead(int Read, std::function<uint64_t()> Stall) {
  P.machine.SetAccessHook([this, Read, Stall, Seen = 0](const sim::Access& A, uint64_t) mutable {
    // Seen++ comes last so that only data-port reads are counted, and the stall comes once. With
    // Read 3, reads 0 to 2 pass and the fourth is delayed.
    if (A.Kind == sim::AccessKind::Port && A.Address == CMOS_DATA.Port &&
        A.Dir == sim::Direction::Read && Seen++ == Read) {
      P.machine.clock.Advance(Stall());
    }
  });
}

std::function<uint64_t()> RtcTest::UntilNextUpdate() {
  // The difference is taken when the stall comes, not when it is set up, because the clock has
  // moved on by then.
  return [this] { return Cmos().NextUpdateEnd() - P.machine.clock.Now(); };
}

std::vector<uint8_t> TimeZoneBytes(int16_t TimeZone, uint8_t Daylight) {
  // Going through uint16_t gives the two's complement bytes, low first: -300 is 0xFED4, stored as
  // 0xD4, 0xFE.
  const auto Zone = static_cast<uint16_t>(TimeZone);
  return {static_cast<uint8_t>(Zone & 0xFF), static_cast<uint8_t>(Zone >> 8), Daylight};
}

} // namespace rtc_test
