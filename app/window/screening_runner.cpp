#include "app/window/screening_runner.h"

#include <string>
#include <vector>

#include "app/window/messages.h"
#include "data/formats.h"
#include "screening/criteria_params.h"
#include "screening/screening_run.h"
#include "settings/screen_description.h"

namespace korvane {
namespace {

// The window's controls as they stand at each read.
class HostInputs : public ScreeningInputs {
 public:
  explicit HostInputs(const RunHost& host) : host_(host) {}
  ScreeningSettings Current() const override { return host_.ReadInputs(); }

 private:
  const RunHost& host_;
};

}  // namespace

RunOutcome RunWindowScreening(RunHost& host) {
  const SessionState& session = host.session();
  if (!session.data_loaded()) {
    host.ShowError(NoMarketText(QString()).toStdString());
    return RunOutcome::kRefused;
  }

  // The market again under the read lock of its data directory, held to the end of the run, so that
  // no import puts its files into place while they are read.
  MarketPart failed = MarketPart::kDriver;
  const StatusOr<Market> market = ReopenMarket(*session.market, &failed, [&host] {
    host.SetStatusLine(
        0, QStringLiteral("マーケットデータの取り込みが終わるのを待っています…").toStdString());
    host.Yield();
  });
  if (!market.ok()) {
    host.ShowError(MarketFailureText(session.workdir, failed, market.status()).toStdString());
    return RunOutcome::kRefused;
  }

  ScreeningSetup setup;
  setup.market = &*market;
  const int position = host.SelectedDatePosition();
  setup.screen_bar = position < 0 ? 0 : position + 1;
  setup.describe = DescribeScreen;

  std::vector<SeriesWarning> warnings;
  ScreeningCallbacks callbacks;
  callbacks.status = [&host](int line, const std::string& text) { host.SetStatusLine(line, text); };
  callbacks.yield = [&host](int, int) { return host.Yield(); };
  std::vector<UniverseFailure> universe_failures;
  callbacks.universe_failure = [&host, &universe_failures](const UniverseFailure& failure) {
    universe_failures.push_back(failure);
    host.ShowUniverseBuildFailure(failure.title, failure.message);
  };
  callbacks.warning = [&warnings](const SeriesWarning& warning) { warnings.push_back(warning); };

  const HostInputs inputs(host);
  auto outcome = RunScreening(setup, inputs, callbacks);
  if (!outcome.ok()) {
    // The run reads its parameters before anything else, and the inputs cannot have changed
    // since: the problem it stopped on is the first one found here.
    const std::optional<ParameterProblem> problem = FindParameterProblem(host.ReadInputs());
    host.ShowError(
        (problem ? ParameterProblemText(*problem) : RunRefusedText(outcome.status().message()))
            .toStdString());
    return RunOutcome::kRefused;
  }
  if (!outcome->completed) return RunOutcome::kAbandoned;
  if (outcome->universe_empty) {
    // Nothing was written: the window stays as it was, yesterday's results with it.
    const std::filesystem::path results_file =
        setup.results_file.empty() ? session.workdir / formats::kResultsFile : setup.results_file;
    host.ShowError(
        UniverseEmptyText(universe_failures.empty() ? UniverseFailure{} : universe_failures.front(),
                          results_file)
            .toStdString());
    return RunOutcome::kRefused;
  }

  if (!outcome->universe_file_status.ok()) {
    host.ShowError(
        UniverseFileNotWrittenText(session.market->data.root(), outcome->records).toStdString());
  }
  if (!warnings.empty()) {
    host.ShowError(UnreadableSeriesText(session.market->data.root(), warnings).toStdString());
  }
  if (!outcome->write_status.ok()) {
    host.ShowError(
        ResultsNotWrittenText(outcome->results_file, outcome->write_status).toStdString());
  }
  return RunOutcome::kCompleted;
}

}  // namespace korvane
