// SPDX-License-Identifier: BSD-2-Clause-Patent
// A test on a freshly loaded simulated platform. PlatformTest leaves the start to the test, so
// that it can arm faults or set the machine up first; StartedPlatformTest starts the driver
// before the test's body.
#pragma once

#include <gtest/gtest.h>

#include "sim/harness/platform.h"

namespace test_support {

class PlatformTest : public testing::Test {
protected:
  // Runs the driver's entry, which must succeed. A failed start is a fatal failure: outside
  // SetUp, call it in ASSERT_NO_FATAL_FAILURE.
  void StartDriver();
  // StartDriver, then forgets the trace and the call log, so that the test sees only what its
  // own calls do.
  void StartDriverAndForget();

  sim::Platform P;
};

// The trace and the call log keep what the start did.
class StartedPlatformTest : public PlatformTest {
protected:
  void SetUp() override { StartDriver(); }
};

} // namespace test_support
