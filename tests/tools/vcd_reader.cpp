// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/tools/vcd_reader.h"

#include <cctype>
#include <stdexcept>

namespace chipset_sim_test {
namespace {

// Whitespace-separated words, as VCD is written.
class Words {
public:
  // Holds a reference only, so the stream must outlive this object. Parse makes it from its own
  // parameter.
  explicit Words(std::istream& In) : in_(In) {}
  bool Next(std::string& Word) { return static_cast<bool>(in_ >> Word); }
  // For places where the grammar owes another word. Next instead reports the end quietly, which is
  // how Parse leaves its loop.
  std::string Need() {
    std::string Word;
    if (!Next(Word)) {
      throw std::runtime_error("VCD: the file ends inside a declaration");
    }
    return Word;
  }
  // The words up to $end, joined.
  std::string UpToEnd() {
    // Joined without spaces, so a timescale written as "1 ns" or "1ns" gives "1ns" either way. The
    // $end itself is consumed.
    std::string Joined;
    for (std::string Word = Need(); Word != "$end"; Word = Need()) {
      Joined += Word;
    }
    return Joined;
  }

private:
  std::istream& in_;
};

// Gives equal vectors equal text, so values can be compared as strings: "b0010" becomes "b10",
// "B000" becomes "b0", "b0xx" becomes "bx". The search starts at 1 to pass the base letter.
std::string Normalised(const std::string& Vector) {
  const size_t First = Vector.find_first_not_of('0', 1);
  if (First == std::string::npos) {
    return "b0";
  }
  const std::string Digits = Vector.substr(First);
  return Digits.find_first_not_of('x') == std::string::npos ? "bx" : "b" + Digits;
}

} // namespace

VcdFile VcdFile::Parse(std::istream& In) {
  VcdFile File;
  Words W(In);
  std::vector<std::string> Scopes;
  std::map<std::string, std::string> NameOfCode;
  std::string Word;
  bool Definitions = true;
  uint64_t Time = 0;
  // Takes Time by reference, so each change gets the time of the latest # word, or 0 before the
  // first.
  const auto Record = [&](const std::string& Code, const std::string& Value) {
    const auto Name = NameOfCode.find(Code);
    if (Name == NameOfCode.end()) {
      throw std::runtime_error("VCD: a value for the undeclared code " + Code);
    }
    File.Changes[Name->second].push_back({Time, Value});
  };
  while (W.Next(Word)) {
    if (Definitions) {
      if (Word == "$scope") {
        W.Need(); // module
        Scopes.push_back(W.Need());
        W.UpToEnd();
      } else if (Word == "$upscope") {
        if (Scopes.empty()) {
          throw std::runtime_error("VCD: $upscope outside any scope");
        }
        Scopes.pop_back();
        W.UpToEnd();
      } else if (Word == "$var") {
        const std::string Type = W.Need();
        const unsigned Width = static_cast<unsigned>(std::stoul(W.Need()));
        const std::string Code = W.Need();
        std::string Name;
        // Scopes chipset and cmos with the variable index give "chipset.cmos.index".
        for (const std::string& Scope : Scopes) {
          Name += Scope + ".";
        }
        Name += W.Need();
        W.UpToEnd(); // a range, if any
        NameOfCode[Code] = Name;
        File.Widths[Name] = Type == "string" ? 0 : Width;
        // Makes an empty list, so a declared variable that never changes is still known to Of.
        File.Changes[Name];
      } else if (Word == "$timescale") {
        File.Timescale = W.UpToEnd();
      } else if (Word == "$enddefinitions") {
        W.UpToEnd();
        Definitions = false;
      } else if (Word.starts_with("$")) {
        W.UpToEnd(); // $comment, $date, $version
      } else {
        throw std::runtime_error("VCD: unexpected word in the declarations: " + Word);
      }
      continue;
    }
    // The first character decides the kind of word. Codes of vectors and text are taken by Need
    // below, so a code that starts with # is not read as a time.
    if (Word[0] == '#') {
      const uint64_t Next = std::stoull(Word.substr(1));
      // An equal time is accepted. This check keeps each list in time order, which At relies on.
      if (Next < Time) {
        throw std::runtime_error("VCD: time goes back to " + Word);
      }
      Time = Next;
    } else if (Word == "$dumpvars" || Word == "$end") {
      // The first values are changes like any other.
    } else if (Word[0] == 'b' || Word[0] == 'B') {
      Record(W.Need(), Normalised(Word));
    } else if (Word[0] == 's' || Word[0] == 'r') {
      Record(W.Need(), Word.substr(1));
    } else if (Word.size() >= 2 && std::string("01xXzZ").find(Word[0]) != std::string::npos) {
      // A scalar has value and code in one word: "1!" sets code ! to "1", and "X!" sets it to "x".
      Record(Word.substr(1), std::string(1, static_cast<char>(std::tolower(Word[0]))));
    } else {
      throw std::runtime_error("VCD: unexpected word among the values: " + Word);
    }
  }
  if (Definitions) {
    throw std::runtime_error("VCD: no $enddefinitions");
  }
  return File;
}

const std::vector<VcdChange>& VcdFile::Of(const std::string& Name) const {
  const auto Found = Changes.find(Name);
  if (Found == Changes.end()) {
    throw std::runtime_error("VCD: no variable " + Name);
  }
  return Found->second;
}

// Walks up to the first later change, so the last of several at one time wins. With changes at 0
// and 9, time 8 still gives the first value.
std::optional<std::string> VcdFile::At(const std::string& Name, uint64_t Time) const {
  std::optional<std::string> Value;
  for (const VcdChange& Change : Of(Name)) {
    if (Change.Time > Time) {
      break;
    }
    Value = Change.Value;
  }
  return Value;
}

// "b1010" gives 10 and a scalar "1" gives 1. An x or z anywhere in the value gives nothing.
std::optional<uint64_t> VcdFile::Number(const std::string& Name, uint64_t Time) const {
  const std::optional<std::string> Value = At(Name, Time);
  if (!Value || Value->find_first_not_of("01b") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoull(Value->front() == 'b' ? Value->substr(1) : *Value, nullptr, 2);
}

// Looks at changes only: a value already held since before From is not found. Value must be in the
// stored form, "b10" rather than "b0010".
std::optional<uint64_t> VcdFile::When(const std::string& Name, const std::string& Value,
                                      uint64_t From) const {
  for (const VcdChange& Change : Of(Name)) {
    if (Change.Time >= From && Change.Value == Value) {
      return Change.Time;
    }
  }
  return std::nullopt;
}

} // namespace chipset_sim_test
