#pragma once

#include <filesystem>
#include <vector>

#include "tests/support/temp_dir.h"

namespace korvane::testing {

// A generated sample market of a few hundred stocks in a temporary working directory, with some
// series rewritten so that values carried over from the stock before show in a run's results:
// daily closes after LastBar (bars without an open) and weekly series that end before the
// screening week.
class GeneratedMarket {
 public:
  GeneratedMarket();

  const std::filesystem::path& workdir() const { return temp_.path(); }
  const std::filesystem::path& data() const { return data_; }
  // The stocks whose rewritten series make a run show values of the stock before.
  const std::vector<int>& carried() const { return carried_; }

 private:
  TempDir temp_;
  std::filesystem::path data_;
  std::vector<int> carried_;
};

}  // namespace korvane::testing
