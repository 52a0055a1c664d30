// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tools/chipset_sim/step.h"

#include <stdexcept>

#include "tools/chipset_sim/step_arguments.h"

namespace chipset_sim {
namespace {

// Throws std::invalid_argument when Word is not an argument of its kind.
using ArgumentCheck = void (*)(const std::string& Word);

// Gives parsers with different return types one common signature, so that the table can hold them
// as plain pointers. The parsed value is dropped; only whether Parse throws matters.
template <auto Parse> void Check(const std::string& Word) {
  Parse(Word);
}

struct StepForm {
  const char* Name;
  ArgumentCheck Required; // the argument it needs, or none
  ArgumentCheck Optional; // an argument it takes when the next word is not a step, or none
};

// Each name here needs a matching branch in Session::Run, and each check should be the parser that
// the session applies to that argument.
constexpr StepForm kForms[] = {
    {"boot", nullptr, nullptr},
    {"gettime", nullptr, nullptr},
    {"settime", Check<ParseTimeArgument>, nullptr},
    {"getwakeup", nullptr, nullptr},
    {"setwakeup", Check<ParseSwitch>, Check<ParseTimeArgument>},
    {"exit-boot-services", nullptr, nullptr},
    {"virtual", nullptr, nullptr},
    {"ticks", Check<ParseCount>, nullptr},
    {"advance", Check<ParseDuration>, nullptr},
    {"reset", Check<ParseReset>, nullptr},
    {"regs", nullptr, nullptr},
};

// The match is exact and case-sensitive. The pointer goes into the static table and stays valid;
// null means that Word is not a step.
const StepForm* FormOf(const std::string& Word) {
  for (const StepForm& Form : kForms) {
    if (Word == Form.Name) {
      return &Form;
    }
  }
  return nullptr;
}

// Adds Word to Next's arguments once Check accepts it; the error names the step too.
void Take(Step& Next, ArgumentCheck Check, const std::string& Word) {
  try {
    Check(Word);
  } catch (const std::invalid_argument& Error) {
    throw std::invalid_argument(Next.Name + ": " + Error.what());
  }
  // The word is kept as text, and the session parses it again when the step runs.
  Next.Arguments.push_back(Word);
}

} // namespace

const char* const kStepUsage =
    "Steps:\n"
    "  boot                          load the driver and run its entry point\n"
    "  gettime | settime TIME        TIME: 2024-02-29T12:00:00[,tz=-300][,dst=1]\n"
    "  getwakeup | setwakeup on|off [TIME]\n"
    "  exit-boot-services | virtual  the OS loader's ExitBootServices, SetVirtualAddressMap\n"
    "  ticks N                       the Metronome's WaitForTick(N), N 0 to 0xFFFFFFFF\n"
    "  advance 5s                    let time pass (ns, us, ms, s, min, h)\n"
    "  reset cold|warm|shutdown|platform[=GUID]|N\n"
    "                                ResetSystem; N a reset type, 0 to 0xFFFFFFFF\n"
    "  regs                          the clock, CMOS and power-management registers\n";

std::vector<Step> ParseSteps(const std::vector<std::string>& Words) {
  std::vector<Step> Steps;
  for (size_t I = 0; I < Words.size();) {
    const StepForm* Form = FormOf(Words[I]);
    if (Form == nullptr) {
      throw std::invalid_argument("not a step: " + Words[I]);
    }
    Step Next{Words[I++], {}};
    if (Form->Required != nullptr) {
      if (I == Words.size()) {
        throw std::invalid_argument(Next.Name + " needs an argument");
      }
      // The next word is taken even if it names a step: "settime regs" fails as a bad time record,
      // not as a missing argument.
      Take(Next, Form->Required, Words[I++]);
    }
    // In "setwakeup on regs" the word regs is a step, so no TIME is taken. In "setwakeup on reg"
    // it is not, so it is checked as a TIME and the error names setwakeup.
    if (Form->Optional != nullptr && I < Words.size() && FormOf(Words[I]) == nullptr) {
      Take(Next, Form->Optional, Words[I++]);
    }
    Steps.push_back(std::move(Next));
  }
  return Steps;
}

} // namespace chipset_sim
