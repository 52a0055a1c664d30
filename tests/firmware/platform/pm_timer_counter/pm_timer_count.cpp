// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/firmware/platform/pm_timer_counter/pm_timer_count.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pm_timer {

namespace {

// Keeps a 32-bit count in one page of a file mapped shared, so that a store is visible to other
// mappings of it and outlives this object. The constructor does the whole setup, throwing through
// Fail at the first step that fails. Read and Store then touch only the mapped word.
[[noreturn]] void Fail(const std::string& What, const std::filesystem::path& Path) {
  throw std::system_error(errno, std::generic_category(), What + " " + Path.string());
}

} // namespace

TimerFile::TimerFile(const std::filesystem::path& Path) {
  int Descriptor = open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (Descriptor < 0) {
    Fail("cannot open", Path);
  }
  struct stat Status = {};
  if (fstat(Descriptor, &Status) != 0 ||
      (Status.st_size < static_cast<off_t>(FileSize) && ftruncate(Descriptor, FileSize) != 0)) {
    close(Descriptor);
    Fail("cannot size", Path);
  }
  Mapping = mmap(nullptr, FileSize, PROT_READ | PROT_WRITE, MAP_SHARED, Descriptor, 0);
  // The mapping stays valid without the descriptor.
  close(Descriptor);
  if (Mapping == MAP_FAILED) {
    Fail("cannot map", Path);
  }
  // Offset 0x808 is a multiple of 4, giving the alignment atomic_ref needs.
  Timer = reinterpret_cast<std::uint32_t*>(static_cast<char*>(Mapping) + TimerOffset);
}

TimerFile::~TimerFile() {
  munmap(Mapping, FileSize);
}

// The guest reads the counter with one 32-bit load; whole-word atomic stores keep it from
// ever seeing half of an update.
std::uint32_t TimerFile::Read() const {
  // Relaxed order is enough, since no other data is published with the count.
  return std::atomic_ref<std::uint32_t>(*Timer).load(std::memory_order_relaxed);
}

void TimerFile::Store(std::uint32_t Count) {
  std::atomic_ref<std::uint32_t>(*Timer).store(Count, std::memory_order_relaxed);
}

} // namespace pm_timer
