#include "fetch/api_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "fetch/page_cache.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

constexpr char kKey[] = "secret-key-7Qx";
constexpr char kBase[] = "https://api.example/v2";

// Answers played in order, without a socket; every request is noted with the clock's time.
class PlayedTransport : public HttpTransport {
 public:
  explicit PlayedTransport(Clock& clock) : clock_(clock) {}
  HttpResponse Get(const HttpRequest& request) override {
    urls.push_back(request.url);
    times.push_back(clock_.Now());
    headers.push_back(request.headers);
    if (answers.empty()) return HttpResponse{200, R"({"data":[]})", "", ""};
    HttpResponse response = answers.front();
    answers.pop_front();
    return response;
  }
  void Play(int status, std::string body, std::string retry_after = "") {
    answers.push_back(HttpResponse{status, std::move(body), std::move(retry_after), ""});
  }
  void Break(std::string error) { answers.push_back(HttpResponse{0, "", "", std::move(error)}); }

  std::deque<HttpResponse> answers;
  std::vector<std::string> urls;
  std::vector<double> times;
  std::vector<std::vector<std::pair<std::string, std::string>>> headers;

 private:
  Clock& clock_;
};

class FakeClock : public Clock {
 public:
  double Now() override { return now; }
  bool Sleep(double seconds) override {
    now += seconds;
    sleeps.push_back(seconds);
    return true;
  }
  double now = 100;
  std::vector<double> sleeps;
};

class ApiClientTest : public ::testing::Test {
 protected:
  ApiClient Client(double per_minute = 60, AnswerCache* cache = nullptr) {
    ApiClientOptions options;
    options.base_url = std::string(kBase) + "/";
    options.api_key = kKey;
    options.requests_per_minute = per_minute;
    ApiClientCallbacks callbacks;
    callbacks.waiting = [this](double seconds, const std::string& why) {
      waits_.push_back({seconds, why});
    };
    return ApiClient(options, transport_, clock_, callbacks, cache);
  }
  const ApiQuery query_{"/equities/bars/daily", {{"date", "2024-01-04"}}};

  FakeClock clock_;
  PlayedTransport transport_{clock_};
  std::vector<std::pair<double, std::string>> waits_;
};

TEST_F(ApiClientTest, FollowsThePagesWithTheSameQuery) {
  transport_.Play(200, R"({"data":[{"C":1}],"pagination_key":"a b/+&="})");
  transport_.Play(200, R"({"data":[{"C":2},{"C":3}],"pagination_key":"k2"})");
  transport_.Play(200, R"({"data":[{"C":4}],"pagination_key":null})");
  ApiClient client = Client();
  auto records = client.GetList(query_);
  ASSERT_TRUE(records.ok()) << records.status().message();
  ASSERT_EQ(records->size(), 4u);
  EXPECT_EQ((*records)[3].Find("C")->text, "4");
  EXPECT_EQ(transport_.urls,
            (std::vector<std::string>{
                "https://api.example/v2/equities/bars/daily?date=2024-01-04",
                "https://api.example/v2/equities/bars/"
                "daily?date=2024-01-04&pagination_key=a%20b%2F%2B%26%3D",
                "https://api.example/v2/equities/bars/daily?date=2024-01-04&pagination_key=k2"}));
  for (const auto& headers : transport_.headers) {
    EXPECT_EQ(headers, (std::vector<std::pair<std::string, std::string>>{{"x-api-key", kKey}}));
  }
  EXPECT_EQ(client.requests_sent(), 3);
}

TEST_F(ApiClientTest, SpacesRequestsToTheRateLimit) {
  ApiClient client = Client(/*per_minute=*/5);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client.GetList(query_).ok());
  EXPECT_EQ(transport_.times, (std::vector<double>{100, 112, 124}));
  // Time spent elsewhere counts: no wait when the interval has passed.
  clock_.now += 30;
  ASSERT_TRUE(client.GetList(query_).ok());
  EXPECT_EQ(transport_.times.back(), 154);
}

// The waits and retries, one failure kind at a time; each case ends in success.
TEST_F(ApiClientTest, RetriesWhatMayPass) {
  const struct {
    const char* name;
    std::vector<HttpResponse> failures;
    std::vector<double> waits;
  } cases[] = {
      {"429 with seconds", {{429, "", "17", ""}}, {17}},
      {"429 with a past date", {{429, "", "Wed, 21 Oct 2015 07:28:00 GMT", ""}}, {}},
      {"429 without Retry-After", {{429, "", "", ""}, {429, "", "", ""}}, {60, 120}},
      {"429 asking too long", {{429, "", "86400", ""}}, {600}},
      {"500, 503", {{500, "", "", ""}, {503, "oops", "", ""}}, {2, 4}},
      {"broken connection", {{0, "", "", "Connection reset by peer"}}, {2}},
      {"cut body", {{200, R"({"data":[{"C":)", "", ""}}, {2}},
      {"HTML from a proxy", {{200, "<html>", "", ""}}, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    transport_.answers.assign(c.failures.begin(), c.failures.end());
    transport_.Play(200, R"({"data":[{"C":1}]})");
    waits_.clear();
    ApiClient client = Client(/*per_minute=*/0);
    auto records = client.GetList(query_);
    ASSERT_TRUE(records.ok()) << records.status().message();
    EXPECT_EQ(records->size(), 1u);
    std::vector<double> waited;
    for (const auto& [seconds, why] : waits_) waited.push_back(seconds);
    EXPECT_EQ(waited, c.waits);
  }
}

// Failures that do not pass, with their kinds; no message holds the key, even when the server
// repeats it.
TEST_F(ApiClientTest, NamesWhatFailed) {
  const std::string echo = std::string(R"({"message":"key )") + kKey + R"( is unknown"})";
  const struct {
    const char* name;
    std::vector<HttpResponse> answers;
    StatusKind kind;
    const char* said;
  } cases[] = {
      {"401", {{401, echo, "", ""}}, StatusKind::kUnauthorized, "HTTP 401"},
      {"403 about the key",
       {{403, R"({"message":"The incoming api key is invalid or expired."})", "", ""}},
       StatusKind::kUnauthorized,
       "invalid or expired"},
      {"403 about the plan",
       {{403, R"({"message":"This API is not available on your subscription plan."})", "", ""}},
       StatusKind::kNoPermission,
       "subscription"},
      {"403 without a message", {{403, "", "", ""}}, StatusKind::kNoPermission, "HTTP 403"},
      {"403 without a plan",
       {{403, R"({"message":"No active subscription found."})", "", ""}},
       StatusKind::kUnauthorized,
       "No active subscription"},
      {"403 unknown path",
       {{403, R"({"message":"The requested endpoint does not exist."})", "", ""}},
       StatusKind::kInvalidArgument,
       "does not exist"},
      {"400 outside the plan's dates",
       {{400, R"({"message":"Your subscription covers the following dates: ..."})", "", ""}},
       StatusKind::kNoPermission,
       "covers"},
      {"400 bad parameter",
       {{400, R"({"message":"This API requires at least 1 parameter"})", "", ""}},
       StatusKind::kInvalidArgument,
       "parameter"},
      {"404", {{404, "Not Found", "", ""}}, StatusKind::kInvalidArgument, "HTTP 404"},
      {"redirect", {{302, "", "", ""}}, StatusKind::kInvalidArgument, "HTTP 302"},
      {"500 four times",
       {{500, echo, "", ""}, {500, "", "", ""}, {502, "", "", ""}, {500, "", "", ""}},
       StatusKind::kNetwork,
       "tried 4 times"},
      {"no connection", std::vector<HttpResponse>(4, {0, "", "", "Could not connect"}),
       StatusKind::kNetwork, "Could not connect"},
      {"always cut", std::vector<HttpResponse>(4, {200, R"({"data":[)", "", ""}),
       StatusKind::kBadContent, "not whole JSON"},
      {"always 429", std::vector<HttpResponse>(7, {429, "", "1", ""}), StatusKind::kRateLimited,
       "--requests-per-minute"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    transport_.answers.assign(c.answers.begin(), c.answers.end());
    transport_.Play(200, R"({"data":[]})");  // never reached
    ApiClient client = Client(/*per_minute=*/0);
    auto records = client.GetList(query_);
    ASSERT_FALSE(records.ok());
    EXPECT_EQ(records.status().kind(), c.kind) << records.status().message();
    EXPECT_NE(records.status().message().find(c.said), std::string::npos)
        << records.status().message();
    EXPECT_NE(records.status().message().find("/equities/bars/daily?date=2024-01-04"),
              std::string::npos);
    EXPECT_EQ(records.status().message().find(kKey), std::string::npos)
        << records.status().message();
  }
}

TEST_F(ApiClientTest, StopsWhenTheClockIsStopped) {
  class StoppedClock : public FakeClock {
    bool Sleep(double) override { return false; }
  } stopped;
  PlayedTransport transport(stopped);
  transport.Play(429, "", "5");
  ApiClientOptions options;
  options.base_url = kBase;
  options.api_key = kKey;
  ApiClient client(options, transport, stopped);
  auto records = client.GetList(query_);
  ASSERT_FALSE(records.ok());
  EXPECT_EQ(records.status().kind(), StatusKind::kInterrupted);
  EXPECT_EQ(transport.urls.size(), 1u);
}

TEST_F(ApiClientTest, TakesAndKeepsWholeAnswersInTheCache) {
  testing::TempDir dir;
  PageCache cache(dir / "cache", 3600);
  transport_.Play(200, R"({"data":[{"C":1}],"pagination_key":"k"})");
  transport_.Play(200, R"({"data":[{"C":2}]})");
  transport_.Play(200, R"({"data":[]})");
  {
    ApiClient client = Client(0, &cache);
    ASSERT_TRUE(client.GetList(query_, {}, CacheUse::kKeepFound).ok());
    // An empty answer (a day without prices yet) is not kept.
    ApiQuery empty = query_;
    empty.parameters[0].second = "2024-01-05";
    ASSERT_TRUE(client.GetList(empty, {}, CacheUse::kKeepFound).ok());
  }
  ApiClient client = Client(0, &cache);
  auto records = client.GetList(query_, {}, CacheUse::kKeepFound);
  ASSERT_TRUE(records.ok());
  EXPECT_EQ(records->size(), 2u);
  EXPECT_EQ(client.requests_sent(), 0);
  EXPECT_EQ(client.answers_from_cache(), 1);
  // Nothing in the cache holds the key.
  for (const auto& entry : std::filesystem::directory_iterator(dir / "cache")) {
    EXPECT_EQ(testing::ReadFile(entry.path()).find(kKey), std::string::npos);
  }
  const std::string files = testing::ListFiles(dir / "cache");
  EXPECT_EQ(std::count(files.begin(), files.end(), '\n'), 1) << files;  // the empty one is not
}

TEST(RetryAfterTest, ReadsSecondsAndDates) {
  const int64_t now = 1445412480;  // Wed, 21 Oct 2015 07:28:00 GMT
  EXPECT_EQ(RetryAfterSeconds("120", now), 120);
  EXPECT_EQ(RetryAfterSeconds(" 0 ", now), 0);
  EXPECT_EQ(RetryAfterSeconds("Wed, 21 Oct 2015 07:29:30 GMT", now), 90);
  EXPECT_EQ(RetryAfterSeconds("Wed, 21 Oct 2015 07:00:00 GMT", now), 0);
  for (const char* bad : {"", "-1", "1.5", "soon", "Wed, 32 Oct 2015 07:29:30 GMT",
                          "Wed, 21 Oct 2015 07:29:30 JST", "99999999999"}) {
    EXPECT_EQ(RetryAfterSeconds(bad, now), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace korvane
