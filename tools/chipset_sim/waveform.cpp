// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tools/chipset_sim/waveform.h"

#include <map>

#include "platform/registers/acpi_pm.h"
#include "platform/registers/chipset_window.h"
#include "platform/registers/cmos.h"
#include "platform/registers/pm_registers.h"
#include "platform/registers/post_codes.h"
#include "platform/registers/reset_control.h"
#include "sim/machine/chipset_window.h"
#include "sim/machine/trace_decoder.h"
#include "sim/machine/virtual_clock.h"
#include "tools/chipset_sim/vcd_writer.h"

namespace chipset_sim {
namespace {

// The platform's stop is the dump's last change; it lasts this long more, so that a viewer
// shows the state the platform stopped in.
constexpr uint64_t kStoppedStateShown = sim::kMicrosecond;

constexpr uint64_t kCr0CacheDisable = uint64_t{1} << 30;
constexpr uint64_t kCr0NotWriteThrough = uint64_t{1} << 29;

// A register of whole bytes at a port; wider accesses reach it byte by byte, as on the bus.
struct PortRegister {
  uint16_t Port;
  unsigned Bytes;
  VcdWriter::Variable Signal;
  // The whole register as last seen, kept so that an access to one byte can be merged with the
  // others.
  uint64_t Value = 0;
};

// The values of the reset_kind signal, which is 2 bits wide; a fifth kind would need a wider wire.
enum ResetKindCode : uint8_t { kNoReset, kColdReset, kWarmReset, kFullReset };

// Names only the byte at a register's first offset, since window signals are one byte wide. Null
// makes Declare build a name from the offset.
const char* WindowRegisterName(uint32_t Offset) {
  switch (Offset) {
  case WINDOW_SLEEP_CONFIG.Offset:
    return "sleep_config";
  case WINDOW_POWER_STATUS.Offset:
    return "power_status";
  case WINDOW_WAKE_CONFIG.Offset:
    return "wake_config";
  default:
    return nullptr;
  }
}

// Replays a recorded run into a VcdWriter. Write declares the signals, sets the platform's initial
// state, then merges step marks with accesses by time; Show passes each access to the handler of
// its kind. The run and the stream are held by reference and must outlive the builder.
class WaveformBuilder {
public:
  WaveformBuilder(const WaveformRun& Run, std::ostream& Out) : run_(Run), vcd_(Out) {}

  void Write();

private:
  void Declare();
  void Show(const sim::Access& A);
  void ShowPort(const sim::Access& A);
  void ShowMmio(const sim::Access& A);
  void ShowCpu(const sim::Access& A);
  void ShowStop(const RunStop& Stop);
  std::optional<uint32_t> WindowOffset(uint64_t Address) const;

  const WaveformRun& run_;
  VcdWriter vcd_;
  std::vector<PortRegister> ports_;
  // Keyed by offset in the window, so signals are declared in ascending order.
  std::map<uint32_t, VcdWriter::Variable> window_bytes_;
  // The zeros are placeholders until Declare runs. Zero is also the real handle of the first
  // signal declared, so a handle left unassigned would silently drive the CMOS index.
  VcdWriter::Variable cmos_index_ = 0, cmos_nmi_masked_ = 0, slp_typ_ = 0, slp_en_ = 0;
  VcdWriter::Variable pm_timer_ = 0, interrupts_ = 0, cr0_cd_ = 0, cr0_nw_ = 0;
  VcdWriter::Variable running_ = 0, reset_kind_ = 0, sleep_state_ = 0, state_ = 0, step_ = 0;
};

// Returns the offset from the first base whose window holds the address. All bases share one set
// of offsets, so a register keeps its signal when the window moves. Comparing with Base first
// keeps the subtraction from wrapping.
std::optional<uint32_t> WaveformBuilder::WindowOffset(uint64_t Address) const {
  for (uint64_t Base : run_.WindowBases) {
    if (Address >= Base && Address - Base < sim::ChipsetWindow::kSize) {
      return static_cast<uint32_t>(Address - Base);
    }
  }
  return std::nullopt;
}

// VCD needs all declarations before the first value, so the window bytes that will need a signal
// are found here by a pass over the accesses, ahead of the replay.
void WaveformBuilder::Declare() {
  vcd_.Comment("chipset-sim: one signal per register, the platform's state and the step running");
  if (run_.Unrecorded != 0) {
    vcd_.Comment("the last " + std::to_string(run_.Unrecorded) +
                 " accesses were counted but not recorded, and are missing here");
  }
  // Declares a wire and enters it in ports_, where ShowPort finds it by address. Signals that show
  // only part of a register are declared with Wire directly and set by hand.
  const auto Port = [&](uint16_t Address, unsigned Bytes, const char* Name) {
    ports_.push_back({Address, Bytes, vcd_.Wire(Name, Bytes * 8)});
  };
  vcd_.BeginScope("chipset");
  vcd_.BeginScope("cmos");
  cmos_index_ = vcd_.Wire("index", 7);
  cmos_nmi_masked_ = vcd_.Wire("nmi_masked", 1);
  Port(CMOS_DATA.Port, 1, "data");
  Port(CMOS_EXT_INDEX.Port, 1, "ext_index");
  Port(CMOS_EXT_DATA.Port, 1, "ext_data");
  vcd_.EndScope();
  vcd_.BeginScope("pm");
  Port(PM_INDEX.Port, 1, "index");
  Port(PM_DATA.Port, 1, "data");
  vcd_.EndScope();
  vcd_.BeginScope("acpi");
  Port(PM1_STS.Port, 2, "pm1_sts");
  Port(PM1_EN.Port, 2, "pm1_en");
  // Only the low two bytes are followed; slp_typ and slp_en are cut out of them in ShowPort.
  Port(PM1_CNT_32.Port, 2, "pm1_cnt");
  slp_typ_ = vcd_.Wire("slp_typ", 3);
  slp_en_ = vcd_.Wire("slp_en", 1);
  vcd_.EndScope();
  Port(RESET_CONTROL.Port, 1, "reset_control");
  Port(POST_CODE.Port, 1, "post_code");
  vcd_.BeginScope("window");
  pm_timer_ = vcd_.Wire("pm_timer", 32);
  for (const sim::Access& A : run_.Accesses) {
    const std::optional<uint32_t> Offset =
        A.Kind == sim::AccessKind::Mmio ? WindowOffset(A.Address) : std::nullopt;
    // Accesses that are not MMIO or miss the window have no offset and are skipped. A 4-byte
    // access at offset 0x10 asks for signals for 0x10 to 0x13.
    for (unsigned I = 0; Offset && I < A.Width; ++I) {
      const uint32_t Byte = *Offset + I;
      // The timer's four bytes are left out because pm_timer shows them as one 32-bit value.
      if ((Byte < WINDOW_PM_TIMER.Offset || Byte >= WINDOW_PM_TIMER.Offset + 4) &&
          !window_bytes_.count(Byte)) {
        // Only the key matters here; the next loop replaces the 0 with the real handle.
        window_bytes_[Byte] = 0;
      }
    }
  }
  for (auto& [Byte, Signal] : window_bytes_) {
    const char* Name = WindowRegisterName(Byte);
    Signal = vcd_.Wire(Name ? Name : "byte_" + sim::Hex(Byte).substr(2), 8);
  }
  vcd_.EndScope();
  vcd_.EndScope();

  vcd_.BeginScope("cpu");
  interrupts_ = vcd_.Wire("interrupts_enabled", 1);
  cr0_cd_ = vcd_.Wire("cr0_cd", 1);
  cr0_nw_ = vcd_.Wire("cr0_nw", 1);
  vcd_.EndScope();

  vcd_.BeginScope("platform");
  running_ = vcd_.Wire("running", 1);
  reset_kind_ = vcd_.Wire("reset_kind", 2);
  sleep_state_ = vcd_.Wire("sleep_state", 3);
  state_ = vcd_.Text("state");
  vcd_.EndScope();

  vcd_.BeginScope("chipset_sim");
  step_ = vcd_.Text("step");
  vcd_.EndScope();
  vcd_.EndDefinitions();
}

// Splits the access into bytes, lowest at the lowest port: 0x1234 in two bytes at port P gives
// 0x34 at P and 0x12 at P + 1. Direction is not looked at, so reads and writes both update the
// signals.
void WaveformBuilder::ShowPort(const sim::Access& A) {
  for (unsigned I = 0; I < A.Width; ++I) {
    const uint64_t Port = A.Address + I;
    const uint8_t Byte = static_cast<uint8_t>(A.Value >> (8 * I));
    if (Port == CMOS_INDEX.Port) {
      vcd_.Set(A.Time, cmos_index_, Byte & CMOS_INDEX_MASK);
      vcd_.Set(A.Time, cmos_nmi_masked_, (Byte & CMOS_INDEX_NMI_MASK) != 0);
    }
    for (PortRegister& R : ports_) {
      if (Port >= R.Port && Port - R.Port < R.Bytes) {
        const unsigned Shift = 8 * static_cast<unsigned>(Port - R.Port);
        // Replaces one byte and keeps the rest: with 0x1C01 held, byte 0x3C at the second port
        // shifts by 8 and gives 0x3C01. A wide access passes through half-updated values here, but
        // they share one time and the writer keeps the last.
        R.Value = (R.Value & ~(uint64_t{0xFF} << Shift)) | (uint64_t{Byte} << Shift);
        vcd_.Set(A.Time, R.Signal, R.Value);
        if (R.Port == PM1_CNT_32.Port) {
          vcd_.Set(A.Time, slp_typ_, (R.Value & PM1_CNT_SLP_TYP_MASK) >> PM1_CNT_SLP_TYP_SHIFT);
          vcd_.Set(A.Time, slp_en_, (R.Value & PM1_CNT_SLP_EN) != 0);
        }
      }
    }
  }
}

void WaveformBuilder::ShowMmio(const sim::Access& A) {
  const std::optional<uint32_t> Offset = WindowOffset(A.Address);
  if (!Offset) {
    return;
  }
  // A read starting at the timer's offset is shown whole. Any other access goes byte by byte, and
  // timer bytes it touches are dropped, as they have no entry in window_bytes_.
  if (*Offset == WINDOW_PM_TIMER.Offset && A.Dir == sim::Direction::Read) {
    vcd_.Set(A.Time, pm_timer_, A.Value);
    return;
  }
  for (unsigned I = 0; I < A.Width; ++I) {
    const auto Byte = window_bytes_.find(*Offset + I);
    if (Byte != window_bytes_.end()) {
      // No mask is needed, since an 8-bit wire keeps only the low byte.
      vcd_.Set(A.Time, Byte->second, A.Value >> (8 * I));
    }
  }
}

// For a CPU access, Address holds the operation and not a location. A read of CR0 updates the
// signals as a write does, so they become known at the first of either.
void WaveformBuilder::ShowCpu(const sim::Access& A) {
  switch (static_cast<sim::CpuOp>(A.Address)) {
  case sim::CpuOp::DisableInterrupts:
    vcd_.Set(A.Time, interrupts_, 0);
    break;
  case sim::CpuOp::EnableInterrupts:
    vcd_.Set(A.Time, interrupts_, 1);
    break;
  case sim::CpuOp::ReadCr0:
  case sim::CpuOp::WriteCr0:
    vcd_.Set(A.Time, cr0_cd_, (A.Value & kCr0CacheDisable) != 0);
    vcd_.Set(A.Time, cr0_nw_, (A.Value & kCr0NotWriteThrough) != 0);
    break;
  default:
    break;
  }
}

// For cli and sti, ShowCpu then sets the same signal at the same time, and the later value wins.
// Setting the flag after the switch would undo that.
void WaveformBuilder::Show(const sim::Access& A) {
  // The flag as the access began; cli and sti change it at once.
  vcd_.Set(A.Time, interrupts_, A.InterruptsEnabled);
  switch (A.Kind) {
  case sim::AccessKind::Port:
    return ShowPort(A);
  case sim::AccessKind::Mmio:
    return ShowMmio(A);
  case sim::AccessKind::Cpu:
    return ShowCpu(A);
  }
}

void WaveformBuilder::ShowStop(const RunStop& Stop) {
  // Without a kind the platform did not stop: running stays 1 and only the state text changes.
  if (!Stop.Kind) {
    vcd_.Set(Stop.Time, state_, "never returned");
    return;
  }
  vcd_.Set(Stop.Time, running_, 0);
  switch (*Stop.Kind) {
  case sim::StopKind::ColdReset:
    vcd_.Set(Stop.Time, reset_kind_, kColdReset);
    break;
  case sim::StopKind::WarmReset:
    vcd_.Set(Stop.Time, reset_kind_, kWarmReset);
    break;
  case sim::StopKind::FullReset:
    vcd_.Set(Stop.Time, reset_kind_, kFullReset);
    break;
  case sim::StopKind::Sleep:
    vcd_.Set(Stop.Time, sleep_state_, Stop.SleepType);
    break;
  // A dead loop has no signal of its own; it shows as running going to 0 and in the state text.
  case sim::StopKind::DeadLoop:
    break;
  }
  vcd_.Set(Stop.Time, state_,
           sim::StopKindName(*Stop.Kind) + (*Stop.Kind == sim::StopKind::Sleep
                                                ? " S" + std::to_string(Stop.SleepType)
                                                : std::string()));
}

// The writer throws if time goes backwards, so accesses and steps must each be in time order and
// the stop must not precede either.
void WaveformBuilder::Write() {
  Declare();
  // Values set at time 0 go into the initial dump. Register signals get none here and stay unknown
  // until an access reaches them.
  vcd_.Set(0, running_, 1);
  vcd_.Set(0, reset_kind_, kNoReset);
  vcd_.Set(0, sleep_state_, 0);
  vcd_.Set(0, state_, "running");
  auto Step = run_.Steps.begin();
  for (const sim::Access& A : run_.Accesses) {
    // Steps that began at or before this access go first. With steps at 0 and 500 and accesses at
    // 100 and 700, the order is 0, 100, 500, 700.
    for (; Step != run_.Steps.end() && Step->Time <= A.Time; ++Step) {
      vcd_.Set(Step->Time, step_, Step->Text);
    }
    Show(A);
  }
  // Marks the steps that began after the last recorded access, such as ones that made none.
  for (; Step != run_.Steps.end(); ++Step) {
    vcd_.Set(Step->Time, step_, Step->Text);
  }
  if (run_.Stop) {
    ShowStop(*run_.Stop);
  }
  // Finish also flushes the pending values, so without it the changes at the last time would be
  // lost.
  vcd_.Finish(run_.Stop ? run_.End + kStoppedStateShown : run_.End);
}

} // namespace

void WriteWaveform(const WaveformRun& Run, std::ostream& Out) {
  WaveformBuilder(Run, Out).Write();
}

} // namespace chipset_sim
