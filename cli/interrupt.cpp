#include "cli/interrupt.h"

namespace korvane::cli {
namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) { interrupted.store(true); }

}  // namespace

std::atomic<bool>& InterruptFlag() { return interrupted; }

InterruptStops::InterruptStops() {
  interrupted.store(false);
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  installed_ = ::sigaction(SIGINT, &action, &previous_) == 0;
  if (installed_ && previous_.sa_handler == SIG_IGN) {
    ::sigaction(SIGINT, &previous_, nullptr);
    installed_ = false;
  }
}

InterruptStops::~InterruptStops() {
  if (installed_) ::sigaction(SIGINT, &previous_, nullptr);
}

}  // namespace korvane::cli
