#pragma once

#include <signal.h>

#include <atomic>

namespace korvane::cli {

// Set by Ctrl-C while an InterruptStops lives.
std::atomic<bool>& InterruptFlag();

// While it lives, Ctrl-C asks the command to stop (InterruptFlag turns true) instead of ending the
// program; a second Ctrl-C ends it at once. A program started with SIGINT ignored (in the
// background of a script) keeps ignoring it.
class InterruptStops {
 public:
  InterruptStops();
  ~InterruptStops();
  InterruptStops(const InterruptStops&) = delete;
  InterruptStops& operator=(const InterruptStops&) = delete;

 private:
  struct sigaction previous_ = {};
  bool installed_ = false;
};

}  // namespace korvane::cli
