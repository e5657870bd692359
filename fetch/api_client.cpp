#include "fetch/api_client.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "base/message_text.h"
#include "marketfiles/calendar_dates.h"

namespace korvane {
namespace {

// A page after which a list still says there are more is taken as a loop of the server.
constexpr int kMaxPages = 100000;
// How much of a server's message a failure quotes.
constexpr size_t kShownMessage = 300;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower;
}

bool Mentions(const std::string& lower, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](const char* word) { return lower.find(word) != std::string::npos; });
}

// What a 4xx answer means, from its status and the server's message.
StatusKind ClientErrorKind(int status, const std::string& message) {
  const std::string lower = Lower(message);
  const bool about_key =
      Mentions(lower, {"api key", "apikey", "api_key", "x-api-key", "token", "expired",
                       "unauthorized", "authentication", "credential"});
  const bool about_plan = Mentions(lower, {"subscription", "plan"});
  // The API answers a path it does not know with 403 "The requested endpoint does not exist.",
  // and an account without a plan with 403 "No active subscription found.".
  if (Mentions(lower, {"endpoint does not exist"}) || status == 404) {
    return StatusKind::kInvalidArgument;
  }
  if (Mentions(lower, {"no active subscription"})) return StatusKind::kUnauthorized;
  if (status == 401) return StatusKind::kUnauthorized;
  if (status == 403) {
    return about_key && !about_plan ? StatusKind::kUnauthorized : StatusKind::kNoPermission;
  }
  if (status == 400 && about_plan) return StatusKind::kNoPermission;
  return StatusKind::kInvalidArgument;
}

int MonthOfName(std::string_view name) {
  static constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                            "jul", "aug", "sep", "oct", "nov", "dec"};
  const std::string lower = Lower(name);
  for (int m = 0; m < 12; ++m) {
    if (lower == kMonths[m]) return m + 1;
  }
  return 0;
}

}  // namespace

double SystemClock::Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool SystemClock::Sleep(double seconds) {
  const double end = Now() + seconds;
  while (true) {
    if (stop_ && stop_()) return false;
    const double left = end - Now();
    if (left <= 0) return true;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, 0.1)));
  }
}

std::string ApiQuery::Text() const {
  std::string text = path;
  for (size_t i = 0; i < parameters.size(); ++i) {
    text +=
        (i == 0 ? "?" : "&") + parameters[i].first + "=" + EncodeQueryValue(parameters[i].second);
  }
  return text;
}

std::string EncodeQueryValue(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
        u == '.' || u == '_' || u == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

std::optional<double> RetryAfterSeconds(std::string_view value, int64_t now_unix) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  if (value.empty()) return std::nullopt;
  if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    if (value.size() > 9) return std::nullopt;
    return static_cast<double>(std::stol(std::string(value)));
  }
  // An HTTP date: "Wed, 21 Oct 2015 07:28:00 GMT".
  char weekday[4] = {}, month[4] = {}, zone[4] = {};
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  const std::string text(value);
  if (std::sscanf(text.c_str(), "%3s, %d %3s %d %d:%d:%d %3s", weekday, &day, month, &year, &hour,
                  &minute, &second, zone) != 8 ||
      std::string_view(zone) != "GMT") {
    return std::nullopt;
  }
  const int m = MonthOfName(month);
  if (m == 0 || !IsCivilDate(year, m, day) || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  const int64_t then =
      int64_t{DaysFromCivil(year, m, day)} * 86400 + hour * 3600 + minute * 60 + second;
  return static_cast<double>(std::max<int64_t>(0, then - now_unix));
}

ApiClient::ApiClient(ApiClientOptions options, HttpTransport& transport, Clock& clock,
                     ApiClientCallbacks callbacks, AnswerCache* cache)
    : options_(std::move(options)),
      transport_(transport),
      clock_(clock),
      callbacks_(std::move(callbacks)),
      cache_(cache) {
  while (!options_.base_url.empty() && options_.base_url.back() == '/') {
    options_.base_url.pop_back();
  }
}

std::string ApiClient::WithoutKey(std::string text) const {
  const std::string& key = options_.api_key;
  if (key.empty()) return text;
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
    text.replace(at, key.size(), "(the key)");
  }
  return text;
}

Status ApiClient::Failure(StatusKind kind, const ApiQuery& query, const std::string& what) const {
  return Status::Error(kind, WithoutKey(QuoteText(query.Text()) + ": " + what));
}

bool ApiClient::Wait(double seconds, const std::string& why) {
  if (seconds <= 0) return true;
  if (callbacks_.waiting) callbacks_.waiting(seconds, why);
  return clock_.Sleep(seconds);
}

bool ApiClient::Pace() {
  const double now = clock_.Now();
  if (sent_any_ && next_request_ > now) {
    if (!clock_.Sleep(next_request_ - now)) return false;
  }
  const double interval =
      options_.requests_per_minute > 0 ? 60.0 / options_.requests_per_minute : 0;
  next_request_ = std::max(now, next_request_) + interval;
  sent_any_ = true;
  return true;
}

StatusOr<ApiPage> ApiClient::GetPage(const ApiQuery& query, const std::set<std::string>& wanted) {
  const HttpRequest request{options_.base_url + query.Text(), {{"x-api-key", options_.api_key}}};
  int failures = 0, rate_waits = 0;
  while (true) {
    if (!Pace()) return Failure(StatusKind::kInterrupted, query, "stopped");
    HttpResponse response = transport_.Get(request);
    ++requests_sent_;
    if (callbacks_.request_sent) callbacks_.request_sent();

    // A failure that may pass: a broken connection, a 5xx, a body that is not whole JSON.
    auto retry = [&](StatusKind kind, const std::string& what) -> std::optional<Status> {
      if (++failures >= options_.attempts) {
        return Failure(kind, query, what + " (tried " + std::to_string(failures) + " times)");
      }
      const double backoff = options_.first_backoff * std::pow(2.0, failures - 1);
      if (!Wait(backoff, what)) return Failure(StatusKind::kInterrupted, query, "stopped");
      return std::nullopt;
    };

    if (!response.transport_error.empty()) {
      if (auto error = retry(StatusKind::kNetwork, "no answer: " + response.transport_error)) {
        return *error;
      }
      continue;
    }
    const int status = response.status;
    const std::string server_message = [&] {
      std::string text = ApiErrorMessage(response.body).value_or("");
      if (text.size() > kShownMessage) text = text.substr(0, kShownMessage) + "...";
      return text;
    }();
    const std::string said =
        server_message.empty() ? "" : "; the server said " + QuoteText(WithoutKey(server_message));
    if (status == 200 || status == 210) {
      if (status == 210) return ApiPage();  // "no content": nothing to take
      auto page = ParseApiPage(response.body, wanted);
      if (page.ok()) return std::move(*page);
      if (auto error = retry(StatusKind::kBadContent, page.status().message())) return *error;
      continue;
    }
    if (status == 429) {
      if (++rate_waits > options_.rate_limit_waits) {
        return Failure(StatusKind::kRateLimited, query,
                       "the rate limit (HTTP 429) held after " +
                           std::to_string(options_.rate_limit_waits) +
                           " waits; lower --requests-per-minute, or try again later");
      }
      const int64_t now_unix = std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
      const std::optional<double> told = RetryAfterSeconds(response.retry_after, now_unix);
      const double wait =
          std::min(options_.longest_wait, told ? *told : options_.rate_limit_wait * rate_waits);
      if (!Wait(wait, "rate limit (HTTP 429)")) {
        return Failure(StatusKind::kInterrupted, query, "stopped");
      }
      next_request_ = clock_.Now();
      continue;
    }
    if (status >= 500 && status <= 599) {
      if (auto error =
              retry(StatusKind::kNetwork, "server error HTTP " + std::to_string(status) + said)) {
        return *error;
      }
      continue;
    }
    if (status >= 400 && status <= 499) {
      const StatusKind kind = ClientErrorKind(status, server_message);
      return Failure(kind, query, "refused with HTTP " + std::to_string(status) + said);
    }
    return Failure(StatusKind::kInvalidArgument, query,
                   "unexpected answer HTTP " + std::to_string(status) + said);
  }
}

StatusOr<std::vector<ApiRecord>> ApiClient::GetList(const ApiQuery& query,
                                                    const std::set<std::string>& wanted,
                                                    CacheUse use) {
  const std::string cache_key = options_.base_url + query.Text();
  if (cache_ && use != CacheUse::kNone) {
    if (auto kept = cache_->Find(cache_key)) {
      auto page = ParseApiPage(*kept, wanted);
      if (page.ok()) {
        ++answers_from_cache_;
        return std::move(page->data);
      }
    }
  }
  std::vector<ApiRecord> records;
  ApiQuery page_query = query;
  std::optional<std::string> previous_key;
  for (int pages = 0;; ++pages) {
    if (pages >= kMaxPages) {
      return Failure(StatusKind::kBadContent, query,
                     "the answer goes on for more than " + std::to_string(kMaxPages) + " pages");
    }
    auto page = GetPage(page_query, wanted);
    if (!page.ok()) return page.status();
    for (ApiRecord& record : page->data) records.push_back(std::move(record));
    if (!page->pagination_key) break;
    if (previous_key == page->pagination_key) {
      return Failure(StatusKind::kBadContent, query,
                     "the server sent the same pagination_key twice");
    }
    previous_key = page->pagination_key;
    page_query = query;
    page_query.parameters.emplace_back("pagination_key", *page->pagination_key);
  }
  if (cache_ &&
      (use == CacheUse::kKeepAlways || (use == CacheUse::kKeepFound && !records.empty()))) {
    cache_->Keep(cache_key, SerializeApiRecords(records));
  }
  return records;
}

}  // namespace korvane
