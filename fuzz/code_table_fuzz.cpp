// The code tables through the universe builder on a sample market: the first byte picks a choice
// that reads a code table, the rest replaces that table, and the choice is built. The table is put
// back afterwards, so that each input meets the same market.

#include <map>
#include <string>

#include "base/file_io.h"
#include "data/data_dir.h"
#include "data/formats.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/universe_check.h"
#include "samplemarket/sample_market.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  if (size == 0) return 0;
  const std::filesystem::path data_dir = fuzz::SampleWorkdir() / kSampleDataFolder;
  // The choices that read a code table: 1 to 12 and 14.
  int choice = 1 + data[0] % (kUniverseChoices - 2);
  if (choice == kUniverseMyFund) choice = kUniverseChoices - 1;
  static std::map<int, std::pair<std::filesystem::path, std::string>> originals;
  if (!originals.count(choice)) {
    const auto found = DataDir(data_dir).Find(UniverseTableName(choice));
    if (found) {
      auto bytes = ReadWholeFile(*found, formats::kMaxCodeTableSize);
      fuzz::Check(bytes.ok(), "the sample's code tables can be read");
      originals[choice] = {*found, *bytes};
    } else {
      originals[choice] = {data_dir / UniverseTableName(choice), std::string()};
    }
  }
  const auto& [path, original] = originals[choice];
  fuzz::WriteScratchFile(path, fuzz::Bytes(data + 1, size - 1));

  UniverseRequest request;
  request.choice = choice;
  fuzz::BuildAndCheckUniverse(request);

  fuzz::RestoreScratchFile(path, original);
  return 0;
}
