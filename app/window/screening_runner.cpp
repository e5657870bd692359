#include "app/window/screening_runner.h"

#include <string>
#include <vector>

#include "screening/screening_run.h"

namespace korvane {
namespace {

// At most this many series files or folders are named in the box after a run.
constexpr size_t kListedWarnings = 10;

// The window's controls as they stand at each read.
class HostInputs : public ScreeningInputs {
 public:
  explicit HostInputs(const RunHost& host) : host_(host) {}
  ScreeningSettings Current() const override { return host_.ReadInputs(); }

 private:
  const RunHost& host_;
};

std::string WarningsText(const std::vector<std::string>& warnings) {
  std::string text =
      "These price series could not be read in full; their stocks were screened with what could "
      "be read:";
  for (size_t k = 0; k < warnings.size() && k < kListedWarnings; ++k) text += "\n" + warnings[k];
  if (warnings.size() > kListedWarnings) {
    text += "\n... and " + std::to_string(warnings.size() - kListedWarnings) + " more.";
  }
  return text;
}

}  // namespace

RunOutcome RunWindowScreening(RunHost& host) {
  const SessionState& session = host.session();
  if (!session.data_loaded()) {
    host.ShowError("The screening did not start: no market data is loaded.");
    return RunOutcome::kRefused;
  }

  ScreeningSetup setup;
  setup.market = &*session.market;
  const int position = host.SelectedDatePosition();
  setup.screen_bar = position < 0 ? 0 : position + 1;

  std::vector<std::string> warnings;
  ScreeningCallbacks callbacks;
  callbacks.status = [&host](int line, const std::string& text) { host.SetStatusLine(line, text); };
  callbacks.yield = [&host](int, int) { return host.Yield(); };
  callbacks.universe_failure = [&host](const UniverseFailure& failure) {
    host.ShowUniverseBuildFailure(failure.title, failure.message);
  };
  callbacks.warning = [&warnings](const std::string& message) { warnings.push_back(message); };

  const HostInputs inputs(host);
  auto outcome = RunScreening(setup, inputs, callbacks);
  if (!outcome.ok()) {
    host.ShowError("The screening did not start.\n\n" + outcome.status().message());
    return RunOutcome::kRefused;
  }
  if (!outcome->completed) return RunOutcome::kAbandoned;

  if (!outcome->universe_file_status.ok()) {
    host.ShowError("The universe work file was not written; this run screened the list of " +
                   std::to_string(outcome->records) + " stocks it built all the same.\n\n" +
                   outcome->universe_file_status.message());
  }
  if (!warnings.empty()) host.ShowError(WarningsText(warnings));
  if (!outcome->write_status.ok()) {
    host.ShowError("The results file was not written.\n\n" + outcome->write_status.message());
  }
  return RunOutcome::kCompleted;
}

}  // namespace korvane
