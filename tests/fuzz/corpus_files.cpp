// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/fuzz/corpus_files.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace fuzz {

std::vector<std::filesystem::path> CorpusFiles(const std::filesystem::path& Directory) {
  std::vector<std::filesystem::path> Files;
  for (const auto& Entry : std::filesystem::directory_iterator(Directory)) {
    if (Entry.is_regular_file()) {
      Files.push_back(Entry.path());
    }
  }
  // directory_iterator promises no order, so the sort keeps the order of replay the same between
  // runs and machines.
  std::ranges::sort(Files);
  return Files;
}

Input ReadInput(const std::filesystem::path& File) {
  std::ifstream Stream(File, std::ios::binary);
  const std::vector<uint8_t> Bytes{std::istreambuf_iterator<char>(Stream), {}};
  return Decode(Bytes);
}

std::string TestNameOf(const std::filesystem::path& File) {
  std::string Name = File.filename().string();
  // The unsigned char parameter matters: isalnum is undefined for a negative char.
  std::ranges::replace_if(
      Name, [](unsigned char C) { return !std::isalnum(C); }, '_');
  return Name;
}

} // namespace fuzz
