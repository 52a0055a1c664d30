// SPDX-License-Identifier: BSD-2-Clause-Patent
// The check shared by chipset-sim's tests of bad input: the words are rejected with an
// std::invalid_argument whose message names the bad word.
#pragma once

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace chipset_sim_test {

template <typename Call> void ExpectRejected(Call&& Read, const std::string& Named) {
  try {
    Read();
    ADD_FAILURE() << "accepted; expected a rejection naming \"" << Named << '"';
  } catch (const std::invalid_argument& Error) {
    EXPECT_NE(std::string(Error.what()).find(Named), std::string::npos)
        << "the message \"" << Error.what() << "\" does not name \"" << Named << '"';
  }
}

} // namespace chipset_sim_test
