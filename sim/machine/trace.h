// SPDX-License-Identifier: BSD-2-Clause-Patent
// The trace of every access the machine served, in order.
//
// Records are kept up to a limit (kDefaultRecordLimit, settable); beyond it only counts per
// kind, address, width and direction go on, so a driver path of millions of accesses (a clock
// whose update never ends is re-read 0xFFFFF times) stays cheap. Count() sees every access;
// Records() and Select() only the recorded ones. Recording is on by default; turned off (for
// runs that look at no trace, such as the fuzzer's) only Total() goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "sim/machine/access.h"

namespace sim {

// Selects accesses by kind, address and direction; an empty field matches anything.
struct Where {
  std::optional<AccessKind> Kind;
  std::optional<uint64_t> Address;
  std::optional<Direction> Dir;

  bool operator()(const Access& A) const;
};

Where OnPort(uint16_t Port);
Where PortReads(uint16_t Port);
Where PortWrites(uint16_t Port);
Where OnMmio(uint64_t Address);
Where OnCpu(CpuOp Op);

class Trace {
public:
  static constexpr size_t kDefaultRecordLimit = size_t{1} << 20;

  void SetRecordLimit(size_t Records) { limit_ = Records; }
  void SetRecording(bool On) { recording_ = On; }
  // Forgets everything so far (a test's set-up, say); indices start again at 0.
  void Clear();

  std::span<const Access> Records() const { return records_; }
  // Accesses since the last Clear, recorded or not.
  uint64_t Total() const { return total_; }
  bool Truncated() const { return total_ > records_.size(); }

  std::vector<Access> Select(const std::function<bool(const Access&)>& Matches) const;
  uint64_t Count(const Where& Filter) const;

  // Machine side: the access about to be served, then the value a read returned.
  void Append(const Access& A);
  void SetLastReadValue(uint64_t Value);

private:
  struct Key {
    AccessKind Kind;
    Direction Dir;
    uint8_t Width;
    uint64_t Address;
    bool operator==(const Key&) const = default;
  };

  std::vector<Access> records_;
  // Few distinct keys in practice (a polling loop's handful of ports), so a short list beats
  // a map.
  std::vector<std::pair<Key, uint64_t>> unrecorded_;
  uint64_t total_ = 0;
  size_t limit_ = kDefaultRecordLimit;
  bool last_recorded_ = false;
  bool recording_ = true;
};

} // namespace sim
