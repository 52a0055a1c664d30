// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tools/chipset_sim/vcd_writer.h"

#include <cctype>
#include <stdexcept>

namespace chipset_sim {
namespace {

// Identifier codes: printable characters '!' to '~', as a number in base 94.
std::string CodeOf(size_t Index) {
  // Writes the lowest digit first: index 0 gives "!", 93 gives "~" and 94 gives "!" followed by a
  // double quote. The do loop runs once even for 0, so no code is empty.
  constexpr char First = '!';
  constexpr size_t Digits = '~' - '!' + 1;
  std::string Code;
  do {
    Code += static_cast<char>(First + Index % Digits);
    Index /= Digits;
  } while (Index != 0);
  return Code;
}

// Formats a value up to the point where its identifier code follows. One bit is the bare digit; a
// vector is "b", the digits without leading zeros and a space, so 5 in 8 bits gives "b101 ".
std::string Bits(uint64_t Value, unsigned Width) {
  if (Width == 1) {
    return (Value & 1) ? "1" : "0";
  }
  std::string Text = "b";
  bool Leading = true;
  for (unsigned Bit = Width; Bit-- > 0;) {
    const bool One = (Value >> Bit) & 1;
    // The test for bit 0 keeps the last digit, so the value 0 gives "b0 " and not an empty number.
    Leading = Leading && !One && Bit != 0;
    if (!Leading) {
      Text += One ? '1' : '0';
    }
  }
  return Text + ' ';
}

} // namespace

VcdWriter::VcdWriter(std::ostream& Out) : out_(Out) {
  out_ << "$timescale 1 ns $end\n";
}

void VcdWriter::Comment(const std::string& Text) {
  out_ << "$comment\n  " << Text << "\n$end\n";
}

void VcdWriter::BeginScope(const std::string& Name) {
  out_ << "$scope module " << Name << " $end\n";
}

void VcdWriter::EndScope() {
  out_ << "$upscope $end\n";
}

VcdWriter::Variable VcdWriter::Wire(const std::string& Name, unsigned Width) {
  // The handle given to callers is the index into variables_, which also determines the identifier
  // code. Entries must therefore never be removed or reordered.
  const Variable Index = variables_.size();
  variables_.push_back({CodeOf(Index), Width, "", std::nullopt});
  out_ << "$var wire " << Width << ' ' << variables_.back().Code << ' ' << Name;
  if (Width > 1) {
    out_ << " [" << Width - 1 << ":0]";
  }
  out_ << " $end\n";
  return Index;
}

VcdWriter::Variable VcdWriter::Text(const std::string& Name) {
  const Variable Index = variables_.size();
  // Width 0 marks a text variable; Flush relies on it to leave out an unknown value.
  variables_.push_back({CodeOf(Index), 0, "", std::nullopt});
  out_ << "$var string 1 " << variables_.back().Code << ' ' << Name << " $end\n";
  return Index;
}

void VcdWriter::EndDefinitions() {
  out_ << "$enddefinitions $end\n";
}

void VcdWriter::Set(uint64_t Time, Variable Of, uint64_t Value) {
  Change(Time, Of, Bits(Value, variables_.at(Of).Width));
}

void VcdWriter::Set(uint64_t Time, Variable Of, const std::string& Value) {
  std::string Word = "s";
  for (char C : Value) {
    Word += std::isspace(static_cast<unsigned char>(C)) ? '_' : C;
  }
  Change(Time, Of, Word + ' ');
}

// Holds values back until time moves on, so that only the last one set at a given time is written.
// Setting 1 and then 0 at time 50 leaves 0 pending, and the first call with a later time flushes
// it.
void VcdWriter::Change(uint64_t Time, Variable Of, std::string Value) {
  if (Time < time_) {
    throw std::logic_error("VCD value changes out of time order");
  }
  if (Time > time_) {
    Flush();
    time_ = Time;
    time_written_ = false;
  }
  Declared& V = variables_.at(Of);
  // A variable enters the order once per time, at its first change, however often it is set again.
  if (!V.Pending) {
    pending_order_.push_back(Of);
  }
  V.Pending = std::move(Value);
}

void VcdWriter::Flush() {
  if (!dumped_) {
    // Every variable's first value: its value at time 0, or unknown. Text has no unknown value
    // and stays undefined until its first one.
    out_ << "#0\n$dumpvars\n";
    for (Declared& V : variables_) {
      const bool AtZero = time_ == 0 && V.Pending;
      V.Written = AtZero ? *V.Pending : V.Width == 0 ? "" : V.Width == 1 ? "x" : "bx ";
      if (!V.Written.empty()) {
        out_ << V.Written << V.Code << '\n';
      }
    }
    out_ << "$end\n";
    dumped_ = true;
    // The "#0" above already serves as the stamp for time 0. For a later first time, such as 500,
    // the loop below still has to write "#500".
    time_written_ = time_ == 0;
  }
  for (Variable Of : pending_order_) {
    Declared& V = variables_[Of];
    // Values just dumped at time 0 equal Written and are not repeated. The time stamp waits for
    // the first real difference, so a time at which nothing changed leaves no trace.
    if (*V.Pending != V.Written) {
      if (!time_written_) {
        out_ << '#' << time_ << '\n';
        time_written_ = true;
      }
      V.Written = *V.Pending;
      out_ << V.Written << V.Code << '\n';
    }
    V.Pending.reset();
  }
  pending_order_.clear();
}

void VcdWriter::Finish(uint64_t End) {
  Flush();
  // An end equal to the last time needs no further stamp.
  if (End > time_) {
    out_ << '#' << End << '\n';
  }
}

} // namespace chipset_sim
