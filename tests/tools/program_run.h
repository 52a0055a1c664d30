// SPDX-License-Identifier: BSD-2-Clause-Patent
// Running chipset-sim and other programs from tests: their exit status and output, in a
// directory of the test's own that is removed afterwards.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace chipset_sim_test {

// A fresh directory under the system's temporary one, with a name unique to this run, removed
// with everything in it when the object goes.
class ScratchDirectory {
public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }

private:
  std::filesystem::path path_;
};

struct ProgramResult {
  int Status; // the exit status, or -1 when the program did not exit (a signal)
  std::string Out;
  std::string Err;
};

// Runs Program with Arguments and waits for it, two minutes at most; throws std::runtime_error
// if it cannot start or is still running then (it is killed).
ProgramResult RunProgram(const std::filesystem::path& Program,
                         const std::vector<std::string>& Arguments);

// chipset-sim as built alongside the tests.
ProgramResult RunChipsetSim(const std::vector<std::string>& Arguments);

// Program's path on PATH, if it is installed.
std::optional<std::filesystem::path> FindProgram(const std::string& Name);

} // namespace chipset_sim_test
