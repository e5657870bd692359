#include "tests/support/api_stand_in.h"

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

namespace korvane::testing {

namespace {

// "20240104" or "2024-01-04" as "2024-01-04"; anything else as it is.
std::string NormalDate(const std::string& text) {
  if (text.size() == 8 && text.find('-') == std::string::npos) {
    return text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
  }
  return text;
}

std::string DateOf(const std::string& record) {
  const auto json = nlohmann::json::parse(record, nullptr, false);
  if (!json.is_object() || !json.contains("Date") || !json["Date"].is_string()) return "";
  return NormalDate(json["Date"].get<std::string>());
}

std::string CodeOf(const std::string& record) {
  const auto json = nlohmann::json::parse(record, nullptr, false);
  if (!json.is_object() || !json.contains("Code") || !json["Code"].is_string()) return "";
  return json["Code"].get<std::string>();
}

std::string Message(const std::string& text) { return nlohmann::json{{"message", text}}.dump(); }

}  // namespace

struct ApiStandIn::State {
  mutable std::mutex mutex;
  std::string key;
  StandInMarket market;
  size_t page_size = 1000;
  bool refuse_topix = false;
  std::optional<std::string> data_last_day;
  std::deque<StandInFault> faults;
  std::vector<StandInFault> always;
  std::vector<std::string> requests;
  std::vector<std::string> dates_asked;
};

struct ApiStandIn::Server {
  httplib::Server server;
  std::thread thread;
  int port = 0;
};

namespace {

// The page of `records` the request asks for, with the key of the next page when there is one.
std::string Page(const std::vector<std::string>& records, size_t page_size,
                 const httplib::Request& request) {
  size_t start = 0;
  if (request.has_param("pagination_key")) {
    const std::string key = request.get_param_value("pagination_key");
    start = static_cast<size_t>(std::stoul(key.substr(key.find('-') + 1)));
  }
  std::string body = "{\"data\":[";
  const size_t end = std::min(records.size(), start + page_size);
  for (size_t i = start; i < end; ++i) body += (i > start ? "," : "") + records[i];
  body += "]";
  // A key that is not a plain number, as real keys are not.
  if (end < records.size()) body += ",\"pagination_key\":\"pg/+=-" + std::to_string(end) + "\"";
  return body + "}";
}

bool InRange(const std::string& date, const httplib::Request& request) {
  if (request.has_param("from") && date < NormalDate(request.get_param_value("from"))) {
    return false;
  }
  if (request.has_param("to") && date > NormalDate(request.get_param_value("to"))) return false;
  return true;
}

}  // namespace

ApiStandIn::ApiStandIn(std::string key)
    : state_(std::make_shared<State>()), server_(std::make_unique<Server>()) {
  state_->key = std::move(key);
  std::shared_ptr<State> state = state_;
  auto handler = [state](const httplib::Request& request, httplib::Response& response) {
    std::unique_lock lock(state->mutex);
    std::string logged = request.path.substr(3);  // without "/v2"
    char separator = '?';
    for (const auto& [name, value] : request.params) {
      logged += separator + name + "=" + value;
      separator = '&';
    }
    state->requests.push_back(logged);
    const std::string path = request.path.substr(3);
    if (path == "/equities/bars/daily" && request.has_param("date") &&
        !request.has_param("pagination_key")) {
      state->dates_asked.push_back(NormalDate(request.get_param_value("date")));
    }

    std::optional<StandInFault> fault;
    if (!state->faults.empty() &&
        (state->faults.front().path.empty() || state->faults.front().path == path)) {
      fault = state->faults.front();
      state->faults.pop_front();
    }
    for (const StandInFault& always : state->always) {
      if (!fault && (always.path.empty() || always.path == path)) fault = always;
    }
    const std::string sent_key = request.get_header_value("x-api-key");
    using Kind = StandInFault::Kind;
    if (fault && fault->kind == Kind::kUnauthorized) {
      response.status = 401;
      response.set_content(Message("the key " + sent_key + " is not valid"), "application/json");
      return;
    }
    if (fault && (fault->kind == Kind::kRateLimited || fault->kind == Kind::kRateLimitedNoHint)) {
      response.status = 429;
      if (fault->kind == Kind::kRateLimited) response.set_header("Retry-After", fault->retry_after);
      response.set_content(Message("Too Many Requests"), "application/json");
      return;
    }
    if (fault && fault->kind == Kind::kServerError) {
      response.status = 500;
      response.set_content(Message("Internal Server Error"), "application/json");
      return;
    }
    if (sent_key != state->key) {
      response.status = 403;
      response.set_content(Message("The incoming api key is invalid or expired."),
                           "application/json");
      return;
    }

    const StandInMarket& market = state->market;
    std::vector<std::string> records;
    auto refuse_dates = [&] {
      response.status = 400;
      response.set_content(
          Message("Your subscription covers the following dates: 2000-01-01 ~ " +
                  *state->data_last_day + ". If you want more data, please check other plans."),
          "application/json");
    };
    if (path == "/markets/calendar") {
      if (state->data_last_day && request.has_param("to") &&
          NormalDate(request.get_param_value("to")) > *state->data_last_day) {
        refuse_dates();
        return;
      }
      for (const std::string& record : market.calendar) {
        if (InRange(DateOf(record), request)) records.push_back(record);
      }
    } else if (path == "/equities/bars/daily") {
      if (request.has_param("date")) {
        const std::string date = NormalDate(request.get_param_value("date"));
        if (state->data_last_day && date > *state->data_last_day) {
          refuse_dates();
          return;
        }
        auto it = market.bars.find(date);
        if (it != market.bars.end()) records = it->second;
      } else if (request.has_param("code")) {
        const std::string code = request.get_param_value("code");
        for (const auto& [date, day] : market.bars) {
          for (const std::string& record : day) {
            const std::string record_code = CodeOf(record);
            if ((record_code == code || record_code == code + "0") && InRange(date, request)) {
              records.push_back(record);
            }
          }
        }
      } else {
        response.status = 400;
        response.set_content(Message("This API requires at least 1 parameter as follows; date, "
                                     "code"),
                             "application/json");
        return;
      }
    } else if (path == "/equities/master") {
      records = market.master;
    } else if (path == "/indices/bars/daily/topix") {
      if (state->refuse_topix) {
        response.status = 403;
        response.set_content(Message("This API is not available on your subscription plan."),
                             "application/json");
        return;
      }
      for (const std::string& record : market.topix) {
        if (InRange(DateOf(record), request)) records.push_back(record);
      }
    } else {
      response.status = 403;
      response.set_content(Message("Missing Authentication Token"), "application/json");
      return;
    }
    std::string body = Page(records, state->page_size, request);
    if (fault && fault->kind == Kind::kCutJson) body = body.substr(0, body.size() / 2);
    if (fault && fault->kind == Kind::kCutConnection) {
      auto shared = std::make_shared<std::string>(std::move(body));
      response.set_content_provider(shared->size(), "application/json",
                                    [shared](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset > 0) return false;
                                      sink.write(shared->data(), shared->size() / 2);
                                      return true;
                                    });
      return;
    }
    response.set_content(body, "application/json");
  };
  server_->server.Get(R"(/v2/.*)", handler);
  // Without it, each answer waits for the client's delayed acknowledgement of its headers.
  server_->server.set_tcp_nodelay(true);
  server_->port = server_->server.bind_to_any_port("127.0.0.1");
  if (server_->port <= 0) throw std::runtime_error("the API stand-in could not bind a port");
  server_->thread = std::thread([server = server_.get()] { server->server.listen_after_bind(); });
  while (!server_->server.is_running()) std::this_thread::yield();
}

ApiStandIn::~ApiStandIn() {
  server_->server.stop();
  if (server_->thread.joinable()) server_->thread.join();
}

std::string ApiStandIn::base_url() const {
  return "http://127.0.0.1:" + std::to_string(server_->port) + "/v2";
}

void ApiStandIn::SetMarket(StandInMarket market) {
  std::unique_lock lock(state_->mutex);
  state_->market = std::move(market);
}

void ApiStandIn::SetPageSize(size_t records) {
  std::unique_lock lock(state_->mutex);
  state_->page_size = records;
}

void ApiStandIn::RefuseTopix(bool refuse) {
  std::unique_lock lock(state_->mutex);
  state_->refuse_topix = refuse;
}

void ApiStandIn::LimitDataTo(std::optional<std::string> last_day) {
  std::unique_lock lock(state_->mutex);
  state_->data_last_day = std::move(last_day);
}

void ApiStandIn::QueueFault(StandInFault fault) {
  std::unique_lock lock(state_->mutex);
  state_->faults.push_back(std::move(fault));
}

void ApiStandIn::FailAlways(StandInFault fault) {
  std::unique_lock lock(state_->mutex);
  state_->always.push_back(std::move(fault));
}

void ApiStandIn::ClearFaults() {
  std::unique_lock lock(state_->mutex);
  state_->faults.clear();
  state_->always.clear();
}

std::vector<std::string> ApiStandIn::Requests() const {
  std::unique_lock lock(state_->mutex);
  return state_->requests;
}

std::vector<std::string> ApiStandIn::DailyBarDatesAsked() const {
  std::unique_lock lock(state_->mutex);
  return state_->dates_asked;
}

void ApiStandIn::ClearRequests() {
  std::unique_lock lock(state_->mutex);
  state_->requests.clear();
  state_->dates_asked.clear();
}

}  // namespace korvane::testing
