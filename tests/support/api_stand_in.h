#pragma once

// A stand-in of the J-Quants API (version 2) for tests: an HTTP server on 127.0.0.1 at a port the
// system chooses, in a thread of the test, answering as the API's documentation describes:
// x-api-key checked (403 "The incoming api key is invalid or expired." otherwise), every list as
// {"data": [...], "pagination_key": ...} cut into pages of `page_size` records, dates as
// YYYY-MM-DD or YYYYMMDD. Faults can be queued: 429 with or without Retry-After, 500, 401, a body
// cut inside its JSON, a connection closed before the announced end of the body.

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testing {

// The market the stand-in serves. Records are JSON object texts as the API would send them, so a
// test may write numbers as texts, nulls or extra fields at will.
struct StandInMarket {
  std::vector<std::string> calendar;                     // {"Date":..., "HolDiv":...}
  std::map<std::string, std::vector<std::string>> bars;  // YYYY-MM-DD -> that day's bars
  std::vector<std::string> master;                       // {"Code":..., "CoName":..., ...}
  std::vector<std::string> topix;                        // {"Date":..., "O":..., ...}
};

struct StandInFault {
  enum class Kind {
    kRateLimited,        // 429 with Retry-After: retry_after
    kRateLimitedNoHint,  // 429 without Retry-After (as the real API answers)
    kServerError,        // 500
    kUnauthorized,       // 401 whose message repeats the key sent
    kCutJson,            // 200 with the JSON body cut in half
    kCutConnection,      // 200 announcing the whole body, closed after half of it
  };
  Kind kind = Kind::kServerError;
  std::string path;  // "/equities/bars/daily"; empty: any request
  std::string retry_after = "1";
};

class ApiStandIn {
 public:
  explicit ApiStandIn(std::string key);
  ~ApiStandIn();
  ApiStandIn(const ApiStandIn&) = delete;
  ApiStandIn& operator=(const ApiStandIn&) = delete;

  // "http://127.0.0.1:PORT/v2".
  std::string base_url() const;

  void SetMarket(StandInMarket market);
  void SetPageSize(size_t records);
  // Plan limits: TOPIX refused with 403; a calendar reaching past `last_day` (YYYY-MM-DD) and
  // daily bars after it refused with 400 "Your subscription covers the following dates: ...", as
  // the API refuses the free plan's last 12 weeks.
  void RefuseTopix(bool refuse);
  void LimitDataTo(std::optional<std::string> last_day);
  void QueueFault(StandInFault fault);
  // A fault answered to every request of `path` from now on (empty: any).
  void FailAlways(StandInFault fault);
  void ClearFaults();

  // Every request so far as "PATH?NAME=VALUE&..." (parameters in the order of their names), and
  // the dates asked of /equities/bars/daily (each once: the requests of later pages are left out).
  std::vector<std::string> Requests() const;
  std::vector<std::string> DailyBarDatesAsked() const;
  void ClearRequests();

 private:
  struct State;
  std::shared_ptr<State> state_;
  struct Server;
  std::unique_ptr<Server> server_;
};

}  // namespace korvane::testing
