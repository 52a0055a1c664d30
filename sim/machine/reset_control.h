// The reset control register at port 0xCF9. Writing it with bit 2 rising from 0 to 1 resets the
// platform; bits 3 and 1 of that write choose the kind. Other writes are only stored.
#pragma once

#include <cstdint>

namespace sim {

class ResetControl {
public:
  uint8_t Read() const { return value_; }
  // Throws PlatformStopped on the write that starts a reset.
  void Write(uint8_t Value);

  // Test side.
  uint8_t Peek() const { return value_; }
  void Poke(uint8_t Value) { value_ = Value; }

private:
  uint8_t value_ = 0;
};

} // namespace sim
