// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tools/chipset_sim/text_report.h"

#include "sim/firmware/guid.h"
#include "sim/machine/trace_decoder.h"
#include "tools/chipset_sim/variable_text.h"

namespace chipset_sim {

// Joins the name and each argument with one space, so a step "reset" with the argument "cold"
// gives "reset cold". A step without arguments is its name alone.
std::string StepText(const Step& Performed) {
  std::string Text = Performed.Name;
  for (const std::string& Argument : Performed.Arguments) {
    Text += ' ' + Argument;
  }
  return Text;
}

// std::endl also flushes, so the step's line is out before the rest of its report is written.
void PrintStepStart(std::ostream& Out, const Step& Next) {
  Out << "> " << StepText(Next) << std::endl;
}

void PrintStepReport(std::ostream& Out, const StepReport& Report) {
  for (const std::string& Line : Report.Lines) {
    Out << "  " << Line << '\n';
  }
  // A deleted variable shows only its name, though the report still holds the data it had.
  for (const auto& [V, Deleted] : Report.Variables) {
    if (Deleted) {
      Out << "  variable " << NameText(V.Name) << " deleted\n";
    } else {
      const std::string Data = BytesText(V.Data);
      Out << "  variable " << NameText(V.Name) << " (" << sim::GuidText(V.VendorGuid)
          << ", attributes " << sim::Hex(V.Attributes)
          << ") = " << (Data.empty() ? "(empty)" : Data) << '\n';
    }
  }
  if (!Report.PostCodes.empty()) {
    Out << "  POST codes:";
    for (uint8_t Code : Report.PostCodes) {
      char Text[8];
      std::snprintf(Text, sizeof Text, " 0x%02X", Code);
      Out << Text;
    }
    Out << '\n';
  }
  // The decoder follows the index ports from the first access, so that the step's first
  // data-port access names its register.
  sim::TraceDecoder Decoder(Report.WindowBases);
  // Each access goes through the decoder, but only those from TraceFirst on are printed. Starting
  // the loop at TraceFirst would lose the index state left by earlier steps. Without a trace the
  // span is empty and nothing is printed.
  for (size_t I = 0; I < Report.Trace.size(); ++I) {
    const std::string Line = Decoder.Line(Report.Trace[I]);
    if (I >= Report.TraceFirst) {
      Out << "    " << Line << '\n';
    }
  }
  if (Report.Unrecorded != 0) {
    Out << "    ... " << Report.Unrecorded << " more accesses counted, not recorded\n";
  }
}

} // namespace chipset_sim
