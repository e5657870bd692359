#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace korvane::cli {

// The manual page korvane-cli(1) in roff, made from the program's own definitions in `app` (as
// BuildProgram makes them): the synopsis, the options before the command, and per command its
// description, arguments, options with their value types and exclusions, and footer; then the
// exit status, the files and the pages to see also. The same definitions give the same bytes.
std::string ManPage(CLI::App& app, const std::string& version);

}  // namespace korvane::cli
