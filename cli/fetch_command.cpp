/*
 * Implements the fetch subcommand, which downloads prices from the J-Quants API into a data
 * directory and prints what was imported. RunFetch checks the plan, request rate, API address,
 * start date and API key in that order, returning the usage status on the first problem. It then
 * builds the clock, HTTP transport, page cache and ApiClient and hands them to FetchMarket.
 * Progress and notes from both downloading and importing pass through two lambdas that share one
 * Progress line and one note counter. PrintSummary reports the outcome, in a single line when
 * nothing new was imported.
 */
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/message_text.h"
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/progress.h"
#include "data/trading_calendar.h"
#include "fetch/api_key.h"
#include "fetch/fetch_market.h"
#include "fetch/http_transport.h"
#include "fetch/page_cache.h"
#include "marketfiles/calendar_dates.h"

namespace korvane::cli {
namespace {

// Messages shown one by one before the rest are only counted.
constexpr int kShownNotes = 50;
// How many days DaysText writes out before it only counts the rest.
constexpr int kShownDays = 5;
// How long a downloaded answer serves a retry.
constexpr double kCacheDays = 7;
// The highest value accepted for --requests-per-minute.
constexpr double kMaxRequestsPerMinute = 100000;

// Parsed fetch options; plan defaults to "free" and api_base to kJQuantsApiBase.
struct FetchArgs {
  std::string to;
  std::optional<std::string> from;
  std::string plan = "free";
  std::optional<double> requests_per_minute;
  std::string api_base = kJQuantsApiBase;
  std::optional<std::string> stocks;
  bool driver = false;
  bool wait = false;
  std::optional<std::string> api_key_file;
};

void Error(const std::string& message) { PrintError("fetch", message); }

// Day 0 means no day and prints as "-".
std::string DayText(int day) { return day == 0 ? "-" : ApiDateText(day); }

// A yyyymmdd of 0 also prints "-"; any other value is turned into a day number and printed as the
// API's date text.
std::string DateTextOfYyyymmdd(int yyyymmdd) {
  return yyyymmdd == 0 ? "-" : DayText(DaysFromYyyymmdd(yyyymmdd));
}

// "2024-01-04, 2024-01-05 and 3 more".
std::string DaysText(const std::vector<int>& days) {
  // With eight days, the first five are written out and " and 3 more" follows; an empty list gives
  // an empty string.
  std::string text;
  for (size_t i = 0; i < days.size() && i < static_cast<size_t>(kShownDays); ++i) {
    text += (i == 0 ? "" : ", ") + DayText(days[i]);
  }
  if (days.size() > static_cast<size_t>(kShownDays)) {
    text += " and " + std::to_string(days.size() - kShownDays) + " more";
  }
  return text;
}

// The API's address: HTTPS, or HTTP to this machine only (the key must not cross a network in the
// clear).
std::optional<std::string> CheckApiBase(const std::string& base) {
  if (base.starts_with("https://")) return std::nullopt;
  for (const char* local : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
    const std::string prefix = local;
    // The loopback prefix must end the address or be followed by ':' or '/', so a port or path
    // after it is accepted, while a host name that only begins with localhost and goes on with
    // more letters is refused.
    if (base.starts_with(prefix) && (base.size() == prefix.size() || base[prefix.size()] == ':' ||
                                     base[prefix.size()] == '/')) {
      return std::nullopt;
    }
  }
  return "--api-base " + QuoteText(base) +
         ": the address must begin with https:// (plain http:// only to this machine), since the "
         "API key travels with every request";
}

void PrintSummary(const FetchSummary& s, const std::string& rate) {
  const FetchedMarket& m = s.market;
  // When nothing was imported, the summary is one line, with any days still lacking prices
  // appended, and the rest is skipped.
  if (!s.imported) {
    std::printf("Nothing new for \"%s\": it holds data up to %s", s.data_dir.c_str(),
                DayText(s.last_before).c_str());
    if (!m.days_without_prices.empty()) {
      std::printf("; no prices yet for %s", DaysText(m.days_without_prices).c_str());
    }
    std::printf("\n");
    return;
  }
  const ImportSummary& i = s.import;
  std::printf("%s \"%s\" from the J-Quants API:\n",
              s.update ? "Added the new days to the data in" : "Fetched into", s.data_dir.c_str());
  std::printf("  plan             %s, %s requests a minute\n", s.plan.c_str(), rate.c_str());
  std::printf("  requests         %lld sent, %lld answered from the cache\n",
              static_cast<long long>(s.requests), static_cast<long long>(s.from_cache));
  std::printf("  days asked       %d trading days of the calendar, %s to %s\n", s.days_asked,
              DayText(s.first_asked).c_str(), DayText(s.last_asked).c_str());
  // A plan data end of 0 adds no line.
  if (s.plan_data_end != 0) {
    std::printf("                   the plan's data ends on %s; later days were not asked\n",
                DayText(s.plan_data_end).c_str());
  }
  if (!s.days_not_in_plan.empty()) {
    std::printf("                   %zu outside the plan's data: %s\n", s.days_not_in_plan.size(),
                DaysText(s.days_not_in_plan).c_str());
  }
  if (!m.days_without_prices.empty()) {
    std::printf("                   %zu without prices yet, left for a later fetch: %s\n",
                m.days_without_prices.size(), DaysText(m.days_without_prices).c_str());
  }
  if (!s.days_held_back.empty()) {
    std::printf("                   %zu without a TOPIX bar yet, left for a later fetch: %s\n",
                s.days_held_back.size(), DaysText(s.days_held_back).c_str());
  }
  std::printf("  trading days     %d%s, data from %s to %s\n", i.days, s.update ? " new" : "",
              DateTextOfYyyymmdd(i.first_date).c_str(), DateTextOfYyyymmdd(i.last_date).c_str());
  if (i.padded_days > 0) {
    std::printf(
        "  calendar         the first %d daily bars lie before the first trading day and stay "
        "empty\n",
        i.padded_days);
  }
  std::printf("  codes            %d", i.codes);
  if (s.update) std::printf(" (%d new)", i.codes_new);
  std::printf("\n");
  std::printf("  bars             %lld, splits %d; %lld records without trading\n",
              static_cast<long long>(m.rows), i.splits, static_cast<long long>(m.without_trade));
  if (!m.unstorable.empty()) {
    int64_t records = 0;
    std::string examples;
    int shown = 0;
    // Every unstorable code adds to the record total, but only the first three are named.
    for (const auto& [code, count] : m.unstorable) {
      records += count;
      if (shown++ < 3) examples += (examples.empty() ? "" : ", ") + QuoteText(code);
    }
    std::printf(
        "                   %zu codes the files cannot hold passed over (%lld records, "
        "such as %s)\n",
        m.unstorable.size(), static_cast<long long>(records), examples.c_str());
  }
  if (i.rows_skipped() > 0) {
    std::string kinds;
    // Each problem kind with a nonzero count is listed by name with its count.
    for (int k = 0; k < kRowProblemKinds; ++k) {
      if (i.bad_rows[static_cast<size_t>(k)].count == 0) continue;
      kinds += std::string(kinds.empty() ? "" : ", ") + RowProblemName(static_cast<RowProblem>(k)) +
               " " + std::to_string(i.bad_rows[static_cast<size_t>(k)].count);
    }
    std::printf("                   %lld bars passed over as bad (%s)\n",
                static_cast<long long>(i.rows_skipped()), kinds.c_str());
  }
  std::printf("  reference index  1001 %s\n", s.reference.c_str());
  if (!s.topix_missing.empty()) {
    std::printf(
        "                   TOPIX lacks %zu trading days, left without a bar of 1001: "
        "%s\n",
        s.topix_missing.size(), DaysText(s.topix_missing).c_str());
  }
  const StockListReport& list = s.stock_list;
  std::printf(
      "  stock list       %d stocks from the master: 東証, プライム, スタンダード, "
      "グロース by market%s\n",
      list.listed, list.margin ? "; 信用 and 貸借 by margin class" : "");
  if (!list.margin) {
    std::printf(
        "                   信用 and 貸借 left out: the plan's master has no margin "
        "class\n");
  }
  std::printf("                   日経平均 and JPX400 %s", s.index_lists.c_str());
  // The sizes of the two index lists appear only when the stock list carried index lists.
  if (list.index_lists) std::printf(" (%d and %d stocks)", list.nikkei225, list.jpx400);
  std::printf("\n");
  std::printf("  files            %d written, %d unchanged", i.files_written, i.files_unchanged);
  if (i.files_removed > 0) std::printf(", %d of the earlier import removed", i.files_removed);
  std::printf("\n");
  if (!i.driver.empty()) std::printf("  driver           %s\n", i.driver.c_str());
}

ExitStatus RunFetch(const FetchArgs& args) {
  // The first failed check returns the usage status before any request is sent.
  const auto plan = PlanOfName(args.plan);
  if (!plan) {
    Error("--plan " + QuoteText(args.plan) + ": write free, light, standard or premium");
    return kExitUsage;
  }
  const JQuantsPlanInfo& info = PlanInfo(*plan);
  const double rate = args.requests_per_minute.value_or(info.requests_per_minute);
  // The negated comparison also rejects NaN, for which every comparison is false.
  if (!(rate > 0) || rate > kMaxRequestsPerMinute) {
    Error("--requests-per-minute: write a number above 0 and up to 100000");
    return kExitUsage;
  }
  if (auto problem = CheckApiBase(args.api_base)) {
    Error(*problem);
    return kExitUsage;
  }
  FetchOptions options;
  options.data_dir = args.to;
  options.wait = args.wait;
  options.plan = *plan;
  options.today = JapanToday();
  if (args.from) {
    auto date = ParseDateText(*args.from);
    if (!date.ok()) {
      Error("--from: " + date.status().message());
      return kExitUsage;
    }
    options.from_day = DaysFromYyyymmdd(*date);
    // Today is taken once, in Japan's calendar, and a --from date after it is refused.
    if (*options.from_day > options.today) {
      Error("--from " + QuoteText(*args.from) + " lies after today");
      return kExitUsage;
    }
  }
  if (args.stocks) options.stock_list = *args.stocks;
  // With --driver the current directory becomes the working directory that receives the driver
  // file.
  if (args.driver) options.driver_workdir = ".";
  // The key file path is passed only when --api-key-file was given, together with the name of the
  // key variable.
  auto key = ReadApiKey(
      args.api_key_file ? std::optional<std::filesystem::path>(*args.api_key_file) : std::nullopt,
      kJQuantsKeyVariable);
  if (!key.ok()) {
    Error(key.status().message());
    return kExitUsage;
  }

  std::optional<Progress> progress;
  std::string stage;
  // A new stage name breaks the old progress line and starts a fresh Progress, so downloading and
  // each import stage keep separate lines.
  auto show = [&](const char* name, const char* unit, int64_t done, int64_t total) {
    if (stage != name) {
      if (progress) progress->Break();
      stage = name;
      progress.emplace(name, unit);
    }
    progress->Record(done, total);
  };
  int notes = 0;
  // The counter keeps rising past kShownNotes but prints nothing more; the 50th note is followed
  // by one line saying the rest are hidden. The progress line is broken first so the note does not
  // land inside it.
  auto note = [&](const std::string& text) {
    if (++notes > kShownNotes) return;
    if (progress) progress->Break();
    std::fprintf(stderr, "note: %s\n", text.c_str());
    if (notes == kShownNotes) std::fprintf(stderr, "(further notes are not shown)\n");
  };

  const InterruptStops stops;
  // The same stop test, which reads the interrupt flag, is handed to both the clock and the
  // transport.
  options.stop = [] { return InterruptFlag().load(); };
  SystemClock clock(options.stop);
  std::unique_ptr<HttpTransport> transport = MakeCurlTransport(options.stop);
  // Cached answers are kept for kCacheDays days, 7 × 86400 = 604800 seconds.
  PageCache cache(DefaultFetchCacheFolder(), kCacheDays * 86400);
  ApiClientOptions client_options;
  client_options.base_url = args.api_base;
  client_options.api_key = std::move(*key);
  client_options.requests_per_minute = rate;
  ApiClientCallbacks client_callbacks;
  // Only waits of 5 seconds or more become notes; adding 0.5 before truncating rounds to the
  // nearest second, so 7.6 s shows as 8 s.
  client_callbacks.waiting = [&](double seconds, const std::string& why) {
    if (seconds >= 5)
      note("waiting " + std::to_string(static_cast<long long>(seconds + 0.5)) + " s: " + why);
  };
  ApiClient client(std::move(client_options), *transport, clock, client_callbacks, &cache);

  FetchCallbacks callbacks;
  callbacks.progress = [&](int64_t done, int64_t total) {
    show("downloading", "requests", done, total);
  };
  callbacks.note = note;
  // Import progress and notes reuse the same lambdas, so the stage switching and the note limit
  // span both downloading and importing.
  callbacks.import.progress = show;
  callbacks.import.note = note;
  callbacks.import.waiting = [&] {
    note(
        "waiting for the commands reading the data directory (screens, backtests, the window) to "
        "end before putting the files into place");
  };
  callbacks.import.bad_row = [&](const BadRow& row) { note("passed over: " + row.message); };

  const FetchOutcome outcome = FetchMarket(options, client, &cache, callbacks);
  // Any open progress line is ended before the error or the summary is printed.
  if (progress) progress->Break();
  if (!outcome.status.ok()) {
    Error(outcome.status.message());
    // A stopped fetch, a usage or key problem, and any other failure map to three different exit
    // statuses.
    switch (outcome.failure) {
      case FetchFailure::kStopped:
        return kExitStopped;
      case FetchFailure::kUsage:
      case FetchFailure::kKey:
        return kExitUsage;
      default:
        return kExitFailure;
    }
  }
  char rate_text[32];
  // %g drops trailing zeros, so a rate of 5 prints as "5" and 0.5 as "0.5".
  std::snprintf(rate_text, sizeof rate_text, "%g", rate);
  PrintSummary(outcome.summary, rate_text);
  return kExitSuccess;
}

}  // namespace

void AddFetchCommand(CLI::App& app, ExitStatus& exit_code) {
  auto* command = app.add_subcommand(
      "fetch",
      "Fetch tonight's prices from the J-Quants API (key in $JQUANTS_API_KEY) into a data "
      "directory: the first time the plan's history, later the days since the last fetch");
  // As in explain, the shared pointer captured by the callback keeps the parsed values alive after
  // this function returns.
  auto args = std::make_shared<FetchArgs>();
  command->add_option("--to", args->to, "The data directory to write (created when missing)")
      ->required()
      ->type_name("DIR");
  command
      ->add_option("--from", args->from,
                   "A first fetch: the first day to ask for (default: the start of the plan's "
                   "history)")
      ->type_name("DATE");
  command
      ->add_option("--plan", args->plan,
                   "Your J-Quants plan: free (default; 5 requests a minute, data 12 weeks behind), "
                   "light (60), standard (120) or premium (500)")
      ->type_name("PLAN");
  command
      ->add_option("--requests-per-minute", args->requests_per_minute,
                   "Requests a minute instead of the plan's")
      ->type_name("N");
  command
      ->add_option("--api-base", args->api_base,
                   std::string("The API's address (default: ") + kJQuantsApiBase + ")")
      ->type_name("URL");
  command
      ->add_option("--stocks", args->stocks,
                   "Stock list CSV with the columns Code, Nikkei225 and JPX400 for the index "
                   "tables the API does not give")
      ->type_name("LIST.csv");
  command->add_flag("--wait", args->wait,
                    "Wait for another import or fetch into --to to end, instead of refusing");
  command->add_flag("--driver", args->driver,
                    "Write the file \"driver\" naming the data directory into the current "
                    "directory, making it a working directory");
  command
      ->add_option("--api-key-file", args->api_key_file,
                   "Read the API key from this private file (mode 600) instead of "
                   "$JQUANTS_API_KEY")
      ->type_name("FILE");
  // exit_code is captured by reference and set when the subcommand runs after parsing.
  command->callback([args, &exit_code] { exit_code = RunFetch(*args); });
}

}  // namespace korvane::cli
