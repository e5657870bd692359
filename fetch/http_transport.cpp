#include "fetch/http_transport.h"

#include <curl/curl.h>

#include <mutex>

namespace korvane {
namespace {

constexpr long kConnectTimeoutSeconds = 30;
constexpr long kStallSeconds = 60;  // less than one byte a second for this long ends the transfer
constexpr long kTotalTimeoutSeconds = 600;

// libcurl's process-wide set-up, done once before the first handle.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  std::string body;
  std::string retry_after;
  bool too_long = false;
  const std::function<bool()>* stop = nullptr;
};

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* transfer = static_cast<Transfer*>(user);
  return *transfer->stop && (*transfer->stop)() ? 1 : 0;  // non-zero ends the transfer
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (transfer->body.size() + bytes > kMaxHttpBody) {
    transfer->too_long = true;
    return 0;  // ends the transfer with an error
  }
  transfer->body.append(data, bytes);
  return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  std::string line(data, bytes);
  const size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (name == "retry-after") {
      std::string value = line.substr(colon + 1);
      const size_t first = value.find_first_not_of(" \t");
      const size_t last = value.find_last_not_of(" \t\r\n");
      transfer->retry_after =
          first == std::string::npos ? "" : value.substr(first, last - first + 1);
    }
  } else if (line.starts_with("HTTP/")) {
    transfer->retry_after.clear();  // a new answer (after a 100 Continue) starts
  }
  return bytes;
}

class CurlTransport : public HttpTransport {
 public:
  explicit CurlTransport(std::function<bool()> stop) : stop_(std::move(stop)) {
    InitCurlOnce();
    handle_ = curl_easy_init();
  }
  ~CurlTransport() override {
    if (handle_) curl_easy_cleanup(handle_);
  }
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  HttpResponse Get(const HttpRequest& request) override {
    HttpResponse response;
    if (!handle_) {
      response.transport_error = "the HTTP library could not start";
      return response;
    }
    CURL* curl = handle_;
    curl_easy_reset(curl);
    Transfer transfer;
    transfer.stop = &stop_;
    char error[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) {
      headers = curl_slist_append(headers, (name + ": " + value).c_str());
    }
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "korvane");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTotalTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    // The request headers live on in the handle's options until the next reset; drop them now.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    if (code != CURLE_OK) {
      if (code == CURLE_ABORTED_BY_CALLBACK) {
        response.transport_error = "stopped";
      } else if (transfer.too_long) {
        response.transport_error =
            "the answer is longer than " + std::to_string(kMaxHttpBody >> 20) + " MB";
      } else {
        response.transport_error = error[0] ? error : curl_easy_strerror(code);
      }
      return response;
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    response.body = std::move(transfer.body);
    response.retry_after = std::move(transfer.retry_after);
    return response;
  }

 private:
  std::function<bool()> stop_;
  CURL* handle_ = nullptr;
};

}  // namespace

std::unique_ptr<HttpTransport> MakeCurlTransport(std::function<bool()> stop) {
  return std::make_unique<CurlTransport>(std::move(stop));
}

}  // namespace korvane
