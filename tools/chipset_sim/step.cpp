#include "tools/chipset_sim/step.h"

#include <stdexcept>

#include "tools/chipset_sim/time_text.h"

namespace chipset_sim {
namespace {

struct StepForm {
  const char* Name;
  size_t Required;
  // Takes one more word when that word reads as a time record.
  bool OptionalTime;
};

constexpr StepForm Forms[] = {
    {"boot", 0, false},     {"gettime", 0, false},  {"settime", 1, false},
    {"getwakeup", 0, false}, {"setwakeup", 1, true}, {"exit-boot-services", 0, false},
    {"virtual", 0, false},  {"ticks", 1, false},    {"advance", 1, false},
    {"reset", 1, false},    {"regs", 0, false},
};

const StepForm* FormOf(const std::string& Word) {
  for (const StepForm& Form : Forms) {
    if (Word == Form.Name) {
      return &Form;
    }
  }
  return nullptr;
}

} // namespace

const char* const StepUsage =
    "Steps:\n"
    "  boot                          load the driver and run its entry point\n"
    "  gettime | settime TIME        TIME: 2024-02-29T12:00:00[,tz=-300][,dst=1]\n"
    "  getwakeup | setwakeup on|off [TIME]\n"
    "  exit-boot-services | virtual  the OS loader's ExitBootServices, SetVirtualAddressMap\n"
    "  ticks N                       the Metronome's WaitForTick(N)\n"
    "  advance 5s                    let time pass (ns, us, ms, s, min, h)\n"
    "  reset cold|warm|shutdown|platform[=GUID]|N\n"
    "  regs                          the clock, CMOS and power-management registers\n";

std::vector<Step> ParseSteps(const std::vector<std::string>& Words) {
  std::vector<Step> Steps;
  for (size_t I = 0; I < Words.size();) {
    const StepForm* Form = FormOf(Words[I]);
    if (Form == nullptr) {
      throw std::invalid_argument("not a step: " + Words[I]);
    }
    Step Next{Words[I++], {}};
    for (size_t A = 0; A < Form->Required; ++A, ++I) {
      if (I == Words.size()) {
        throw std::invalid_argument(Next.Name + " needs an argument");
      }
      Next.Arguments.push_back(Words[I]);
    }
    if (Form->OptionalTime && I < Words.size() && ParseTime(Words[I])) {
      Next.Arguments.push_back(Words[I++]);
    }
    Steps.push_back(std::move(Next));
  }
  return Steps;
}

} // namespace chipset_sim
