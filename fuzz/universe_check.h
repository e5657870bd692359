#pragma once

// The universe builder end to end for the fuzz targets of the files it reads (the INDEX files, the
// code tables and the my-fund files): a small sample market in the scratch folder, and one build
// whose outcome is checked against what the builder promises.

#include <filesystem>
#include <string>

#include "data/universe_builder.h"

namespace korvane::fuzz {

// The working directory of a sample market of 20 stocks in the scratch folder, written on first
// use; its data directory is "data" below it.
const std::filesystem::path& SampleWorkdir();

// Builds `request` on the sample market and checks the outcome: a failure is reported once with a
// known number and a detail, the work file holds exactly the records counted, and a record of a
// looked-up code is found again under its code.
void BuildAndCheckUniverse(const UniverseRequest& request);

}  // namespace korvane::fuzz
