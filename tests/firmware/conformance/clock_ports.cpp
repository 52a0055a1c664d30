/*
 * Each access selects a register through the index port, then moves its byte through the data
 * port; masked interrupts keep handlers from reselecting between the two.
 */
#include "tests/firmware/conformance/clock_ports.h"

#include "platform/hardware.h"
#include "platform/registers/cmos.h"
#include "tests/firmware/conformance/interrupts_masked.h"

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
