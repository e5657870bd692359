// The settings file "Zarek8Env.csv": the bytes are decoded; settings that decode are converted for
// a run as a run would, and, when they can be written (no text with a double quote or a character
// outside Shift-JIS), encoded, which must decode to the same settings and encode to the same bytes.

#include "data/my_fund_file.h"
#include "fuzz/fuzz_support.h"
#include "screening/criteria_params.h"
#include "settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const auto decoded = DecodeSettingsFile(fuzz::Bytes(data, size), "Zarek8Env.csv");
  if (!decoded.ok()) {
    fuzz::Check(!decoded.status().message().empty(), "a failure says why");
    return 0;
  }
  const auto params = ConvertCriteriaParams(*decoded);
  if (!params.ok()) fuzz::Check(!params.status().message().empty(), "a failure says why");
  MyFundFileName(decoded->universe.my_fund_text);

  const auto encoded = EncodeSettingsFile(*decoded);
  if (!encoded.ok()) {
    fuzz::Check(!encoded.status().message().empty(), "a failure says why");
    return 0;
  }
  const auto again = DecodeSettingsFile(*encoded, "Zarek8Env.csv");
  fuzz::Check(again.ok(), "encoded settings decode");
  fuzz::Check(*again == *decoded, "encoded settings decode to the same settings");
  const auto encoded_again = EncodeSettingsFile(*again);
  fuzz::Check(encoded_again.ok() && *encoded_again == *encoded,
              "settings encode to the same bytes every time");
  return 0;
}
