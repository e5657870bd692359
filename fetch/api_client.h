#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/status.h"
#include "fetch/api_page.h"
#include "fetch/http_transport.h"

namespace korvane {

// Time for the client's waits: the pause between requests that keeps to the rate limit, the
// back-off before a retry and a server's Retry-After. Tests play it without waiting.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() = 0;  // seconds on a steady clock
  // Waits `seconds`; returns false when the wait was cut short because the work is to stop.
  virtual bool Sleep(double seconds) = 0;
};

// The system's steady clock; a wait ends early once `stop` says so (it is asked ten times a
// second).
class SystemClock : public Clock {
 public:
  explicit SystemClock(std::function<bool()> stop = nullptr) : stop_(std::move(stop)) {}
  double Now() override;
  bool Sleep(double seconds) override;

 private:
  std::function<bool()> stop_;
};

// A failed request is a Status of the kind that says why, for the caller to decide on:
//   kUnauthorized     401, or 403 about the key: the key is wrong, expired or missing
//   kNoPermission     403 not about the key, or 400 about the subscription: the plan lacks the data
//   kInvalidArgument  another 4xx: the request or the address (--api-base) is wrong
//   kRateLimited      429 still, after the waits allowed
//   kNetwork          no whole answer, or 5xx, still after the retries
//   kBadContent       the answers were cut off or not the documented JSON, after the retries
//   kInterrupted      the work was asked to stop (Ctrl-C)
// The message names the request and what happened, and never holds the key.

// Whole list answers kept between runs, so that a retry does not ask again. Keyed by the request
// (address and query, never the key).
class AnswerCache {
 public:
  virtual ~AnswerCache() = default;
  virtual std::optional<std::string> Find(const std::string& request) = 0;
  virtual void Keep(const std::string& request, const std::string& answer) = 0;
};

struct ApiClientOptions {
  std::string base_url;  // "https://api.jquants.com/v2"
  std::string api_key;   // sent as the header x-api-key, and nowhere else
  double requests_per_minute = 5;
  // Retries of a 5xx answer, a broken connection or a cut body: the back-off doubles from
  // `first_backoff` seconds.
  int attempts = 4;
  double first_backoff = 2;
  // Waits on 429: as Retry-After says (at most `longest_wait` seconds), else `rate_limit_wait`
  // seconds times the number of the wait.
  int rate_limit_waits = 6;
  double rate_limit_wait = 60;
  double longest_wait = 600;
};

struct ApiClientCallbacks {
  // A request went out (not one answered from the cache).
  std::function<void()> request_sent;
  // The client waits `seconds` before asking again, and why ("rate limit", "server error 503").
  std::function<void(double seconds, const std::string& why)> waiting;
};

// A query: the path below the base address ("/equities/bars/daily") and its parameters in order.
struct ApiQuery {
  std::string path;
  std::vector<std::pair<std::string, std::string>> parameters;
  // The request as a person reads it in a message: "/equities/bars/daily?date=2024-01-04".
  std::string Text() const;
};

// What GetList does with the cache: nothing, or keep the answer (an empty one too, or not).
enum class CacheUse { kNone, kKeepFound, kKeepAlways };

// The client of the data API: one request at a time, spaced to keep to the rate limit, with the
// retries, back-off and waits above in this one place. Messages name the request and never hold
// the key.
class ApiClient {
 public:
  ApiClient(ApiClientOptions options, HttpTransport& transport, Clock& clock,
            ApiClientCallbacks callbacks = {}, AnswerCache* cache = nullptr);

  // Every page of a list: the query, then the same query with each page's pagination_key until a
  // page has none. Keeps only the fields named in `wanted` (all when empty). With a cache, an
  // answer found there is taken without asking, and a new one is kept as `use` says.
  StatusOr<std::vector<ApiRecord>> GetList(const ApiQuery& query,
                                           const std::set<std::string>& wanted = {},
                                           CacheUse use = CacheUse::kNone);

  int64_t requests_sent() const { return requests_sent_; }
  int64_t answers_from_cache() const { return answers_from_cache_; }
  // The text with every occurrence of the key replaced: for text a server sent back.
  std::string WithoutKey(std::string text) const;

 private:
  StatusOr<ApiPage> GetPage(const ApiQuery& query, const std::set<std::string>& wanted);
  // Waits until the next request may go out under the rate limit; false when stopped.
  bool Pace();
  bool Wait(double seconds, const std::string& why);
  Status Failure(StatusKind kind, const ApiQuery& query, const std::string& what) const;

  ApiClientOptions options_;
  HttpTransport& transport_;
  Clock& clock_;
  ApiClientCallbacks callbacks_;
  AnswerCache* cache_;
  double next_request_ = 0;  // the clock's time before which no request goes out
  bool sent_any_ = false;
  int64_t requests_sent_ = 0;
  int64_t answers_from_cache_ = 0;
};

// Percent-encodes a query parameter (RFC 3986: letters, digits and "-._~" stay as they are).
std::string EncodeQueryValue(std::string_view text);

// A Retry-After value in seconds: a number of seconds, or an HTTP date relative to `now_unix`
// (seconds since 1970). Nothing when it is neither.
std::optional<double> RetryAfterSeconds(std::string_view value, int64_t now_unix);

}  // namespace korvane
