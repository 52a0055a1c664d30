// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/tools/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Starts a program with its standard output and error sent to two files in a scratch directory,
// waits for it with a time limit and returns its exit status with the text of both files. Files
// are used rather than pipes, so a child that prints a lot cannot block on a full pipe while the
// parent only waits. RunChipsetSim is the same path with the program fixed.
extern char** environ;

namespace chipset_sim_test {
namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Contents(const std::filesystem::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

// The longest a program may run: chipset-sim stops at its access budget, 20000000 accesses by
// default, which take seconds even under the sanitizers; vcd2fst and fst2vcd convert our small
// files at once. A program still running then is stuck.
constexpr auto kProgramTimeLimit = std::chrono::seconds(120);
constexpr auto kPollInterval = std::chrono::milliseconds(5);

// Waits for Child until kProgramTimeLimit; a child that outlives it is killed and reaped, and
// the test told so.
int WaitBounded(pid_t Child, const std::string& Name) {
  // The steady clock is used so that a change of the system time cannot shorten or stretch the
  // limit.
  const auto Deadline = std::chrono::steady_clock::now() + kProgramTimeLimit;
  int WaitStatus = 0;
  while (true) {
    // With WNOHANG the call returns 0 while the child still runs, which falls through to the
    // deadline check and the short sleep. An interrupted call is simply tried again.
    const pid_t Done = waitpid(Child, &WaitStatus, WNOHANG);
    if (Done == Child) {
      return WaitStatus;
    }
    if (Done < 0 && errno != EINTR) {
      throw std::runtime_error("cannot wait for " + Name);
    }
    if (std::chrono::steady_clock::now() >= Deadline) {
      kill(Child, SIGKILL);
      waitpid(Child, &WaitStatus, 0);
      throw std::runtime_error(Name + " still ran after " +
                               std::to_string(kProgramTimeLimit.count()) + " s and was killed");
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

} // namespace

ScratchDirectory::ScratchDirectory() {
  std::string Template = (std::filesystem::temp_directory_path() / "chipset-sim-test.XXXXXX");
  // mkdtemp replaces the six X's in place, so it needs a writable buffer, and Template holds the
  // real name afterwards.
  if (mkdtemp(Template.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch directory from " + Template);
  }
  path_ = Template;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code Ignored;
  // The overload with an error code is used because an exception leaving a destructor would end
  // the test program.
  std::filesystem::remove_all(path_, Ignored);
}

ProgramResult RunProgram(const std::filesystem::path& Program,
                         const std::vector<std::string>& Arguments) {
  // Must live until the return value has been built, since both output files are read from it in
  // the return statement.
  const ScratchDirectory Output;
  const std::string OutFile = Output.Path() / "stdout";
  const std::string ErrFile = Output.Path() / "stderr";
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, OutFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, ErrFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> Words = {Program.string()};
  Words.insert(Words.end(), Arguments.begin(), Arguments.end());
  std::vector<char*> Argv;
  // Argv points into the strings of Words, so the loop takes references, and Words must not change
  // until the child has been started.
  for (std::string& Word : Words) {
    Argv.push_back(Word.data());
  }
  Argv.push_back(nullptr);
  pid_t Child = 0;
  const int Error = posix_spawn(&Child, Words[0].c_str(), &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  // posix_spawn returns the error number itself instead of setting errno.
  if (Error != 0) {
    throw std::runtime_error("cannot start " + Words[0]);
  }
  const int WaitStatus = WaitBounded(Child, Words[0]);
  return {WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : -1, Contents(OutFile),
          Contents(ErrFile)};
}

ProgramResult RunChipsetSim(const std::vector<std::string>& Arguments) {
  return RunProgram(CHIPSET_SIM_PROGRAM, Arguments);
}

std::optional<std::filesystem::path> FindProgram(const std::string& Name) {
  const char* Path = std::getenv("PATH");
  std::istringstream Directories(Path ? Path : "");
  for (std::string Directory; std::getline(Directories, Directory, ':');) {
    const std::filesystem::path Candidate = std::filesystem::path(Directory) / Name;
    // Empty entries of PATH are skipped, so the current directory is not searched for them. The
    // first match wins.
    if (!Directory.empty() && access(Candidate.c_str(), X_OK) == 0) {
      return Candidate;
    }
  }
  return std::nullopt;
}

} // namespace chipset_sim_test
