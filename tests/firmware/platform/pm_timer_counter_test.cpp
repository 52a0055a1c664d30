// SPDX-License-Identifier: BSD-2-Clause-Patent
// The test platform's timer program: the count it keeps, its file, and the program itself
// counting, stopping on request and going on from the stored count when restarted.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/firmware/platform/pm_timer_counter/pm_timer_count.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using pm_timer::CountsIn;

struct CountCase {
  const char* Name;
  std::chrono::nanoseconds Elapsed;
  std::uint32_t Counts;
};

// One count lasts 279.365... ns.
const CountCase CountCases[] = {
    {"none", 0ns, 0},
    {"less than one count", 279ns, 0},
    {"one count", 280ns, 1},
    {"one microsecond truncates", 1us, 3},
    {"one second", 1s, 3579545},
    {"a second and a fraction", 1s + 500ms, 5369317},
    // 2^32 counts take 1199.86 s: the count wraps like the 32-bit hardware register.
    {"last count before the wrap", 1199864031602ns, 0xFFFFFFFFu},
    {"wrapped to zero", 1199864031602ns + 280ns, 0},
    {"past the wrap", 1200s, 486704},
    {"a day", 86400s, 35042688},
};

TEST(PmTimerCount, CountsHostTimeAt3579545Hz) {
  for (const CountCase& Case : CountCases) {
    EXPECT_EQ(CountsIn(Case.Elapsed), Case.Counts) << Case.Name;
  }
}

class TimerFileTest : public ::testing::Test {
protected:
  std::string Path;

  void SetUp() override {
    char Template[] = "/tmp/pm-timer-counter-test-XXXXXX";
    int Descriptor = mkstemp(Template);
    ASSERT_GE(Descriptor, 0);
    close(Descriptor);
    Path = Template;
  }
  void TearDown() override { std::remove(Path.c_str()); }

  static constexpr int AnnouncementTimeoutMs = 10000;

  // Runs the program until it has announced its first store, then ends it by its PID.
  void RunCounter(std::chrono::milliseconds For) {
    int Out[2];
    ASSERT_EQ(pipe(Out), 0);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&Actions, Out[0]);
    std::string Program = PM_TIMER_COUNTER;
    char* Arguments[] = {Program.data(), Path.data(), nullptr};
    pid_t Pid = 0;
    ASSERT_EQ(posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Arguments, environ), 0);
    posix_spawn_file_actions_destroy(&Actions);
    close(Out[1]);
    // The announcement comes at once; the bound only keeps a program that hangs before it
    // from holding the test.
    pollfd Announced = {Out[0], POLLIN, 0};
    char Announcement[256] = {};
    ssize_t Read = poll(&Announced, 1, AnnouncementTimeoutMs) == 1
                       ? read(Out[0], Announcement, sizeof(Announcement) - 1)
                       : -1;
    close(Out[0]);
    std::this_thread::sleep_for(For);
    kill(Pid, SIGTERM);
    int Status = 0;
    ASSERT_EQ(waitpid(Pid, &Status, 0), Pid);
    ASSERT_GT(Read, 0);
    EXPECT_NE(std::string(Announcement).find("counting at 3579545 Hz"), std::string::npos)
        << Announcement;
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "status " << Status;
  }
};

TEST_F(TimerFileTest, GrowsTheFileToAPageAndKeepsTheCountAtTheTimerOffset) {
  {
    pm_timer::TimerFile File(Path);
    File.Store(0x12345678);
  }
  EXPECT_EQ(std::filesystem::file_size(Path), pm_timer::FileSize);
  pm_timer::TimerFile Again(Path);
  EXPECT_EQ(Again.Read(), 0x12345678u);
  std::FILE* Raw = std::fopen(Path.c_str(), "rb");
  ASSERT_NE(Raw, nullptr);
  unsigned char Bytes[4] = {};
  std::fseek(Raw, pm_timer::TimerOffset, SEEK_SET);
  ASSERT_EQ(std::fread(Bytes, 1, 4, Raw), 4u);
  std::fclose(Raw);
  EXPECT_EQ(Bytes[0], 0x78); // little-endian, as the guest's 32-bit load reads it
  EXPECT_EQ(Bytes[3], 0x12);
}

TEST_F(TimerFileTest, ProgramCountsInHostTimeAndGoesOnFromTheStoredCount) {
  RunCounter(200ms);
  std::uint32_t First = pm_timer::TimerFile(Path).Read();
  // At least the 200 ms it ran, at most what a loaded machine could add around it.
  EXPECT_GE(First, CountsIn(200ms));
  EXPECT_LT(First, CountsIn(30s));

  RunCounter(100ms);
  std::uint32_t Second = pm_timer::TimerFile(Path).Read();
  EXPECT_GE(Second - First, CountsIn(100ms)) << "the restart moved the count back";
  EXPECT_LT(Second - First, CountsIn(30s));
}

TEST_F(TimerFileTest, RestartNearTheWrapWrapsLikeTheRegister) {
  pm_timer::TimerFile(Path).Store(0xFFFFFF00u);
  RunCounter(10ms);
  std::uint32_t After = pm_timer::TimerFile(Path).Read();
  EXPECT_GE(static_cast<std::uint32_t>(After - 0xFFFFFF00u), CountsIn(10ms));
  EXPECT_LT(After, 0xFFFFFF00u); // it went through 0
}

} // namespace
