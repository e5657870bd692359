// The INDEX files through the universe builder on a sample market: the first byte picks the file
// (INDEX0 to INDEX9), the rest replaces it; then every stock (choice 0), a code table (choice 2)
// and a my-fund file (choice 13) are built from it. The file is put back afterwards, so that each
// input meets the same market.

#include <map>
#include <string>

#include "base/file_io.h"
#include "data/data_dir.h"
#include "data/stock_entry.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/universe_check.h"
#include "samplemarket/sample_market.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  if (size == 0) return 0;
  const std::filesystem::path data_dir = fuzz::SampleWorkdir() / kSampleDataFolder;
  const int digit = data[0] % 10;
  // The sample's own INDEX files, read once.
  static std::map<int, std::pair<std::filesystem::path, std::string>> originals;
  if (originals.empty()) {
    const DataDir dir(data_dir);
    for (int d = 0; d <= 9; ++d) {
      const auto found = dir.Find(IndexFileName(d));
      if (!found) {
        originals[d] = {data_dir / IndexFileName(d), std::string()};
        continue;
      }
      auto bytes = ReadWholeFile(*found, size_t{16} << 20);  // far above any INDEX file
      fuzz::Check(bytes.ok(), "the sample's INDEX files can be read");
      originals[d] = {*found, *bytes};
    }
  }
  const auto& [path, original] = originals[digit];
  fuzz::WriteScratchFile(path, fuzz::Bytes(data + 1, size - 1));

  for (const int choice : {kUniverseAllStocks, kUniversePrime, kUniverseMyFund}) {
    UniverseRequest request;
    request.choice = choice;
    request.my_fund_text = "1";
    fuzz::BuildAndCheckUniverse(request);
  }

  fuzz::RestoreScratchFile(path, original);
  return 0;
}
