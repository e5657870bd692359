#include "cli/progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <utility>

namespace korvane::cli {
namespace {

std::string Clock(double seconds) {
  const long long s = seconds < 0 ? 0 : static_cast<long long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}

}  // namespace

Progress::Progress(std::string label, std::string unit)
    : label_(std::move(label)),
      unit_(std::move(unit)),
      terminal_(::isatty(STDERR_FILENO) == 1),
      start_(Now()) {}

void Progress::Record(int64_t done, int64_t total) {
  if (walk_start_ == 0) walk_start_ = Now();
  if (terminal_) {
    const double now = Now();
    if (done != total && now - last_draw_ < 0.1) return;
    last_draw_ = now;
    Draw(done, total, now);
  } else {
    const int64_t tenth = total > 0 ? done * 10 / total : 10;
    if (tenth > last_tenth_) {
      last_tenth_ = tenth;
      std::fprintf(stderr, "%s: %lld of %lld %s (%lld%%)\n", label_.c_str(),
                   static_cast<long long>(done), static_cast<long long>(total), unit_.c_str(),
                   static_cast<long long>(total > 0 ? done * 100 / total : 100));
    }
  }
}

void Progress::Break() {
  if (terminal_ && last_draw_ > 0) std::fputc('\n', stderr);
  last_draw_ = 0;
}

double Progress::Elapsed() const { return Now() - start_; }

double Progress::Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Progress::Draw(int64_t done, int64_t total, double now) {
  constexpr int kWidth = 30;
  const double fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1;
  const int filled = static_cast<int>(fraction * kWidth);
  std::string bar(filled, '#');
  bar.append(kWidth - filled, '.');
  // The rate and the time left show once the work has run long enough to measure.
  const double spent = now - walk_start_;
  const double rate = spent >= 0.1 ? static_cast<double>(done) / spent : 0;
  const std::string rate_text = rate > 0 ? std::to_string(static_cast<long long>(rate)) : "-";
  const std::string left =
      rate > 0 ? Clock(static_cast<double>(total - done) / rate) : std::string("-:--");
  std::fprintf(stderr, "\r%s [%s] %lld/%lld %3d%% %6s/s %s left ", label_.c_str(), bar.c_str(),
               static_cast<long long>(done), static_cast<long long>(total),
               static_cast<int>(fraction * 100), rate_text.c_str(), left.c_str());
  std::fflush(stderr);
}

}  // namespace korvane::cli
