// The my-fund files: the bytes are read as one in memory, then become the my-fund file "INPTMP42"
// of a sample market whose universe choice 13 is built from it.

#include "data/my_fund_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/universe_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const std::string_view bytes = fuzz::Bytes(data, size);
  const MyFundList list = ParseMyFundFile(bytes);
  fuzz::Check(list.found, "parsed bytes come from a file that exists");
  // Record k starts at 40k - 1; a record that does not fit is empty.
  for (size_t k = 1; k <= list.codes.size(); ++k) {
    if (40 * k - 1 + sizeof(float) > size) {
      fuzz::Check(list.codes[k - 1] == 0.0f, "a record past the end is empty");
    }
  }

  fuzz::WriteScratchFile(fuzz::SampleWorkdir() / "INPTMP42", bytes);
  UniverseRequest request;
  request.choice = kUniverseMyFund;
  request.my_fund_text = "42";
  fuzz::BuildAndCheckUniverse(request);
  return 0;
}
