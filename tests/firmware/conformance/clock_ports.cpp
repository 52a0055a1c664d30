#include "tests/firmware/conformance/clock_ports.h"

#include "platform/hardware.h"
#include "platform/registers/cmos.h"

namespace {

// Interrupts stay masked across each index/data pair, as the firmware's own accesses do.
class InterruptsMasked {
public:
  InterruptsMasked() : WereEnabled(InterruptsEnabled()) { DisableInterrupts(); }
  ~InterruptsMasked() {
    if (WereEnabled) {
      EnableInterrupts();
    }
  }

private:
  bool WereEnabled;
};

} // namespace

uint8_t ReadClockRegister(uint8_t Index) {
  InterruptsMasked Masked;
  IoWrite8(CMOS_INDEX_PORT, Index);
  return IoRead8(CMOS_DATA_PORT);
}

void WriteClockRegister(uint8_t Index, uint8_t Value) {
  InterruptsMasked Masked;
  IoWrite8(CMOS_INDEX_PORT, Index);
  IoWrite8(CMOS_DATA_PORT, Value);
}
