// SPDX-License-Identifier: BSD-2-Clause-Patent
// The machine as a whole: the seam's current machine, access costs, the budget, unknown
// ports, POST codes, the delay port and the processor.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "board/board_settings.h"
#include "platform/hardware.h"
#include "platform/registers/post_codes.h"
#include "sim/machine/machine.h"
#include "sim/machine/trace_match.h"

namespace {

using sim::CpuOp;

// The message of the std::logic_error that Body throws, or "" when it throws none.
template <typename Body> std::string LogicErrorOf(Body&& Run) {
  // Only std::logic_error and what derives from it is turned into text. Any other exception leaves
  // the function and fails the calling test.
  try {
    Run();
  } catch (const std::logic_error& Error) {
    return Error.what();
  }
  return "";
}

// This test must build no machine: the port read needs a current machine, and without one it has
// to throw rather than return a value.
TEST(Machine, SeamWithoutAMachineThrowsWithAClearMessage) {
  EXPECT_NE(LogicErrorOf([] { IoRead8(0x80); }).find("no simulated machine"), std::string::npos);
  EXPECT_EQ(sim::Machine::CurrentOrNull(), nullptr);
}

TEST(Machine, OnlyOneMachineAtATime) {
  sim::Machine First;
  // C++ runs no destructor for an object whose constructor threw, so nothing would undo a change
  // the refused machine had made to the current one.
  EXPECT_NE(LogicErrorOf([] { sim::Machine Second; }).find("a second simulated machine"),
            std::string::npos);
  // The refused machine leaves the first one the seam's.
  EXPECT_EQ(&sim::Machine::Current(), &First);
}

TEST(Machine, EachAccessCostsTheTimeSetForItsKind) {
  sim::Machine Machine;
  // Four different costs, so a charge booked under the wrong kind shows. A PM timer read is also a
  // window read, yet costs 900 alone and not 900 + 50.
  Machine.costs = {.Port = 7, .Mmio = 50, .PmTimerRead = 900, .Cpu = 3};
  const struct {
    const char* Name;
    void (*Access)();
    uint64_t Cost;
  } Cases[] = {
      {"port", [] { IoRead16(0x800); }, 7},
      {"mmio", [] { MmioWrite8(BOARD_CHIPSET_MMIO_BASE + 0x20B, 1); }, 50},
      {"pm timer", [] { MmioRead32(BOARD_CHIPSET_MMIO_BASE + WINDOW_PM_TIMER.Offset); }, 900},
      {"processor", [] { DisableInterrupts(); }, 3},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The clock runs on across the cases, so each one measures a difference and not an absolute
    // time.
    const uint64_t Before = Machine.clock.Now();
    C.Access();
    EXPECT_EQ(Machine.clock.Now() - Before, C.Cost);
  }
}

TEST(Machine, BudgetTurnsAnEndlessLoopIntoAFailure) {
  sim::Machine Machine;
  Machine.cmos.SetUpdateNeverEnds(true);
  Machine.SetAccessBudget(1000);
  uint64_t Reads = 0;
  // Handlers are tried in order. With PlatformStopped first, a budget exception that derived from
  // it would land there and fail the test.
  try {
    while (true) {
      IoRead8(0x71);
      // Reached only when the read returned, so the read that throws is not counted: 1000 reads
      // pass and the 1001st is refused.
      ++Reads;
    }
  } catch (const sim::PlatformStopped&) {
    ADD_FAILURE() << "the budget is no platform stop";
  } catch (const sim::AccessBudgetExceeded& Exceeded) {
    EXPECT_NE(std::string(Exceeded.what()).find("R8 port 0x71"), std::string::npos);
  }
  EXPECT_EQ(Reads, 1000u);
  // A new budget counts from this call, not from power-on: one more read passes although 1000 were
  // already made.
  Machine.SetAccessBudget(1);
  EXPECT_NO_THROW(IoRead8(0x71));
  EXPECT_THROW(IoRead8(0x71), sim::AccessBudgetExceeded);
}

// A read gives all ones in its own width, 0xFF, 0xFFFF or 0xFFFFFFFF. A write changes nothing but
// is still traced.
TEST(Machine, UnknownPortsFloatHighAndIgnoreWrites) {
  sim::Machine Machine;
  EXPECT_EQ(IoRead8(0x61), 0xFF);
  EXPECT_EQ(IoRead16(0x3F8), 0xFFFF);
  EXPECT_EQ(IoRead32(0xCFC), 0xFFFFFFFFu);
  EXPECT_NO_THROW(IoWrite32(0xCF8, 0x80000000));
  EXPECT_EQ(Machine.trace.Count(sim::PortWrites(0xCF8)), 1u);
}

TEST(Machine, PostCodesAreLoggedAndDelayWritesCounted) {
  sim::Machine Machine;
  IoWrite8(POST_CODE.Port, 0x02);
  IoWrite8(POST_CODE.Port, 0x05);
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int I = 0; I < 256; ++I) {
    IoWrite8(IO_DELAY.Port, static_cast<uint8_t>(I));
  }
  EXPECT_EQ(Machine.post.Codes(), (std::vector<uint8_t>{0x02, 0x05}));
  EXPECT_EQ(Machine.delay.Writes(), 256u);
}

TEST(Processor, InterruptFlagCr0CachesAndIdentification) {
  sim::Machine Machine;
  EXPECT_TRUE(InterruptsEnabled());
  DisableInterrupts();
  EXPECT_FALSE(InterruptsEnabled());
  EnableInterrupts();
  EXPECT_TRUE(InterruptsEnabled());

  EXPECT_EQ(ReadCr0(), sim::Processor::kResetCr0);
  // Sets bits 30 and 29 (CD and NW) on top of the reset value. The other bits of the expected
  // 0xE0000011, bit 31 and 0x11, must come from kResetCr0.
  WriteCr0(ReadCr0() | 0x60000000);
  EXPECT_EQ(Machine.cpu.Cr0(), 0xE0000011u);
  WriteBackInvalidateCaches();
  WriteBackInvalidateCaches();
  EXPECT_EQ(Machine.cpu.CacheFlushes(), 2u);

  Machine.cpu.SetExtendedSignature(0x00660F01);
  EXPECT_EQ(Cpuid(0x80000001).Eax, 0x00660F01u);
  EXPECT_EQ(Cpuid(0).Eax, 0u);
}

TEST(Processor, DeadLoopStopsThePlatformAfterItIsTraced) {
  sim::Machine Machine;
  try {
    CpuDeadLoop();
  } catch (const sim::PlatformStopped& Stop) {
    EXPECT_EQ(Stop.Kind, sim::StopKind::DeadLoop);
  }
  // The record has to be made before the stop is thrown, otherwise the trace would be empty here
  // and the matcher would report a missing access.
  EXPECT_EQ(sim::TraceMismatch(Machine.trace.Records(), {sim::Cpu(CpuOp::DeadLoop)}), "");
}

} // namespace
