// SPDX-License-Identifier: BSD-2-Clause-Patent
// A corpus directory's inputs, as the corpus tests and the bench read them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_input.h"

namespace fuzz {

// The regular files of Directory, in name order.
std::vector<std::filesystem::path> CorpusFiles(const std::filesystem::path& Directory);

// The input a file holds, decoded.
Input ReadInput(const std::filesystem::path& File);

// The file's name made fit for a test's name: every character but letters and digits as '_'.
std::string TestNameOf(const std::filesystem::path& File);

} // namespace fuzz
