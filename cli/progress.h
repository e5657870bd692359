#pragma once

#include <cstdint>
#include <string>

namespace korvane::cli {

// Progress of a long piece of work on stderr: a bar redrawn in place on a terminal, a line per
// tenth of the work otherwise ("screening: 390 of 3900 stocks (10%)").
class Progress {
 public:
  // `label` names the work ("screening"), `unit` what is counted ("stocks").
  Progress(std::string label, std::string unit);

  // `done` of `total` units are done.
  void Record(int64_t done, int64_t total);
  // Ends the bar's line before other messages appear below it.
  void Break();
  // Seconds since the object was made.
  double Elapsed() const;

 private:
  static double Now();
  void Draw(int64_t done, int64_t total, double now);

  std::string label_, unit_;
  bool terminal_;
  double start_;
  double walk_start_ = 0;
  double last_draw_ = 0;
  int64_t last_tenth_ = 0;
};

}  // namespace korvane::cli
