#include <cstdio>
#include <memory>
#include <string>

#include "base/message_text.h"
#include "cli/commands.h"
#include "samplemarket/sample_market.h"

namespace korvane::cli {
namespace {

struct SampleDataArgs {
  std::string workdir;
  SampleMarketOptions options;
};

ExitStatus RunSampleData(const SampleDataArgs& args) {
  auto written = WriteSampleMarket(args.workdir, args.options);
  if (!written.ok()) {
    PrintError("sample-data", written.status().message());
    return kExitUsage;
  }
  const SampleMarketSummary& s = *written;
  std::printf("%s a sample market in \"%s\" (seed %llu):\n",
              s.replaced_previous ? "Replaced the earlier sample with" : "Wrote",
              EscapePath(args.workdir).c_str(), static_cast<unsigned long long>(args.options.seed));
  std::printf("  data directory  %s/ (%d stocks, %d indices)\n", EscapePath(s.data_dir).c_str(),
              s.stocks, s.indices);
  std::printf("  driver, my-fund files INPTMP1 to INPTMP%d, %s\n", s.my_fund_files,
              kSampleManifestFile);
  std::printf("  %d files in all\n", s.files);
  return kExitSuccess;
}

}  // namespace

void AddSampleDataCommand(CLI::App& app, ExitStatus& exit_code, const GlobalOptions& global) {
  auto* command = app.add_subcommand(
      "sample-data",
      "Write a sample working directory: a whole market's data in data/, the driver file, "
      "my-fund lists and a manifest of the planted cases");
  auto args = std::make_shared<SampleDataArgs>();
  command->add_option("DIR", args->workdir, "Working directory to write (created when missing)")
      ->required();
  command->add_option("--stocks", args->options.stocks, "Number of stocks")
      ->check(CLI::Range(kSampleMinStocks, kSampleMaxStocks))
      ->capture_default_str();
  command->add_option("--seed", args->options.seed, "Seed of the random numbers")
      ->capture_default_str();
  command->callback([args, &exit_code, &global] {
    if (global.workdir) {
      PrintError("sample-data", "-C does not apply; name the directory to write as DIR");
      exit_code = kExitUsage;
      return;
    }
    exit_code = RunSampleData(*args);
  });
}

}  // namespace korvane::cli
