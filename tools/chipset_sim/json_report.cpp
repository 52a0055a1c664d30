// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tools/chipset_sim/json_report.h"

#include "sim/firmware/guid.h"
#include "sim/machine/trace_decoder.h"
#include "sim/text/status_text.h"
#include "tools/chipset_sim/variable_text.h"

namespace chipset_sim {
namespace {

using Json = nlohmann::ordered_json;

const char* KindName(sim::AccessKind Kind) {
  switch (Kind) {
  case sim::AccessKind::Port:
    return "port";
  case sim::AccessKind::Mmio:
    return "mmio";
  case sim::AccessKind::Cpu:
    return "cpu";
  }
  return "?";
}

// Meaning comes from the caller because TraceJson runs one decoder over the whole trace, not one
// for each access.
Json AccessJson(const sim::Access& A, const std::string& Meaning) {
  Json Record = {{"time_ns", A.Time},
                 {"kind", KindName(A.Kind)},
                 {"direction", A.Dir == sim::Direction::Read ? "read" : "write"},
                 {"width", A.Width},
                 {"address", A.Address},
                 {"value", A.Value},
                 {"interrupts_enabled", A.InterruptsEnabled},
                 {"text", sim::AccessText(A)},
                 {"meaning", Meaning}};
  if (A.Kind == sim::AccessKind::Cpu) {
    // A processor operation has no address; the record names the operation in its text.
    Record.erase("address");
  }
  return Record;
}

Json TraceJson(const StepReport& Report) {
  // Starts as an array so that a step without accesses gives [] and not null.
  Json Records = Json::array();
  sim::TraceDecoder Decoder(Report.WindowBases);
  // Accesses before TraceFirst are decoded too, in order, so that the decoder has seen what led up
  // to the step. With TraceFirst 5, accesses 0 to 4 are decoded and the records start at 5.
  for (size_t I = 0; I < Report.Trace.size(); ++I) {
    const std::string Meaning = Decoder.Meaning(Report.Trace[I]);
    if (I >= Report.TraceFirst) {
      Records.push_back(AccessJson(Report.Trace[I], Meaning));
    }
  }
  return Records;
}

Json VariableJson(const VariableChange& Change) {
  return {{"name", NameText(Change.Variable.Name)},
          {"guid", sim::GuidText(Change.Variable.VendorGuid)},
          {"attributes", Change.Variable.Attributes},
          {"data", BytesText(Change.Variable.Data)},
          {"deleted", Change.Deleted}};
}

} // namespace

void JsonReport::Add(const StepReport& Report) {
  // A stop without a kind is the overrun of the access budget. Without the trace, such a step is
  // added like the others and Document reports it as never-returned.
  if (trace_ && Report.Stop && !Report.Stop->Kind) {
    refusal_ = "--json --trace: the run ended in the access budget overrun (" + Report.Stop->Text +
               "): the trace of a driver that never returned runs to the budget and is not "
               "written as JSON; run it without --trace, or see it with --vcd";
    return; // nor built: 20000000 accesses by default
  }
  // A step without a status gets null there, so the key is present in each step.
  Json Step = {{"step", Report.Performed.Name},
               {"arguments", Report.Performed.Arguments},
               {"start_ns", Report.Start},
               {"end_ns", Report.End},
               {"status", Report.Status ? Json(sim::StatusText(*Report.Status)) : Json()},
               {"results", Report.Results},
               {"variables", Json::array()},
               {"post_codes", Report.PostCodes}};
  for (const VariableChange& Change : Report.Variables) {
    Step["variables"].push_back(VariableJson(Change));
  }
  if (trace_) {
    Step["trace"] = TraceJson(Report);
    Step["trace_unrecorded"] = Report.Unrecorded;
  }
  steps_.push_back(std::move(Step));
  // Overwritten at each step, so the end of the document describes the last step added.
  stop_ = Report.Stop;
  end_ = Report.End;
}

// Builds the end from what Add and Fail left behind. With no failure and no stop it stays
// "completed", at time 0 if no step was added.
Json JsonReport::Document(uint64_t Accesses) const {
  Json End = {{"how", "completed"}, {"time_ns", end_}};
  // A failure is tested first and hides a stop. Fail leaves end_ alone, so the time is still the
  // end of the last step added.
  if (failure_) {
    End["how"] = "failed";
    End["message"] = *failure_;
  } else if (stop_ && stop_->Kind) {
    End["how"] = "stopped";
    End["stop"] = sim::StopKindName(*stop_->Kind);
    // The sleep type is written for a sleep stop only; for other kinds the key is absent.
    if (*stop_->Kind == sim::StopKind::Sleep) {
      End["sleep_type"] = stop_->SleepType;
    }
    End["message"] = stop_->Text;
  } else if (stop_) {
    End["how"] = "never-returned";
    End["message"] = stop_->Text;
  }
  return {{"steps", steps_}, {"end", End}, {"accesses", Accesses}};
}

} // namespace chipset_sim
