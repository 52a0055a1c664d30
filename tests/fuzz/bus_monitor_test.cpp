// SPDX-License-Identifier: BSD-2-Clause-Patent
// The bus monitor sees each byte a port write hands to the clock's index and data ports, a
// wide write's included: it names every change of the NMI bit and counts the time and alarm
// registers written.
#include <gtest/gtest.h>

#include "platform/registers/cmos.h"
#include "tests/fuzz/bus_monitor.h"
#include "tests/support/case_printer.h"

namespace {

struct WriteCase {
  const char* Name;
  uint8_t IndexBefore; // port 0x70 as the write finds it
  uint16_t Port;
  uint8_t Width;
  uint32_t Value;
  size_t NmiChanges;
  unsigned TimeWrites;
  unsigned AlarmWrites;
};

void PrintTo(const WriteCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("IndexBefore", Case.IndexBefore)
      .Field("Port", Case.Port)
      .Field("Width", Case.Width)
      .Field("Value", Case.Value)
      .Field("NmiChanges", Case.NmiChanges)
      .Field("TimeWrites", Case.TimeWrites)
      .Field("AlarmWrites", Case.AlarmWrites);
}

TEST(BusMonitor, SeesEveryByteOfAPortWrite) {
  const WriteCase Cases[] = {
      {"index byte keeping the NMI bit", 0x80, CMOS_INDEX.Port, 1, 0x8B, 0, 0, 0},
      {"index byte clearing the NMI bit", 0x80, CMOS_INDEX.Port, 1, 0x0B, 1, 0, 0},
      {"index byte setting the NMI bit", 0x00, CMOS_INDEX.Port, 1, 0x80, 1, 0, 0},
      {"data byte to the selected hours", 0x84, CMOS_DATA.Port, 1, 0x12, 0, 1, 0},
      {"data byte to the selected alarm hours", 0x05, CMOS_DATA.Port, 1, 0x12, 0, 0, 1},
      {"16-bit write of the index keeping the bit, then the seconds", 0x80, CMOS_INDEX.Port, 2,
       0x1180, 0, 1, 0},
      {"16-bit write of the index clearing the bit, then the seconds", 0x80, CMOS_INDEX.Port, 2,
       0x1100, 1, 1, 0},
      {"16-bit write of the index, then the alarm seconds", 0x00, CMOS_INDEX.Port, 2, 0x0001, 0, 0,
       1},
  };
  for (const WriteCase& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(C));
    sim::Machine Machine;
    fuzz::BusMonitor Monitor(Machine, {});
    Machine.SetAccessHook([&](const sim::Access& About, uint64_t) { Monitor.Observe(About); });
    Machine.cmos.SetIndexPort(C.IndexBefore);
    Monitor.BeginCall(false);
    Machine.PortWrite(C.Port, C.Width, C.Value);
    EXPECT_EQ(Monitor.NmiChanges().size(), C.NmiChanges);
    EXPECT_EQ(Monitor.TimeRegisterWrites(), C.TimeWrites);
    EXPECT_EQ(Monitor.AlarmRegisterWrites(), C.AlarmWrites);
  }
}

} // namespace
