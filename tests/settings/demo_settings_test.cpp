#include <gtest/gtest.h>

#include <filesystem>

#include "screening/criteria_params.h"
#include "settings/settings_file.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

// The settings file shipped for trying the program on the sample market must stay usable.
TEST(DemoSettings, ReadsAndConverts) {
  const auto path = std::filesystem::path(KORVANE_SOURCE_DIR) / "docs/demo-settings/Zarek8Env.csv";
  auto settings = RestoreSettings(path);
  ASSERT_TRUE(settings.ok()) << settings.status().message();
  EXPECT_EQ(settings->switches.ticked,
            (std::array<bool, kCriterionCount>{1, 0, 1, 0, 1, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(ConvertCriteriaParams(*settings).ok());
  auto encoded = EncodeSettingsFile(*settings);
  ASSERT_TRUE(encoded.ok());
  EXPECT_EQ(*encoded, korvane::testing::ReadFile(path));  // as a save would write it
}

}  // namespace
}  // namespace korvane
