#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// One GET request: the whole URL and the request headers. A header may carry a secret (the API
// key): a transport sends it and never writes it anywhere else.
struct HttpRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
};

// What a transport brought back. `transport_error` is set when no whole answer arrived (no
// connection, a timeout, a connection closed before the body's announced end); then `status` is 0.
struct HttpResponse {
  int status = 0;
  std::string body;
  std::string retry_after;  // the Retry-After header as sent, empty when there was none
  std::string transport_error;
};

// The seam between the API client and the network: the program uses libcurl, tests may play
// answers without a socket.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual HttpResponse Get(const HttpRequest& request) = 0;
};

// The largest answer a transport takes; a longer body is a transport error. A day of the whole
// market is a few megabytes.
inline constexpr size_t kMaxHttpBody = size_t{256} << 20;

// A transport over libcurl: HTTPS (and HTTP) only, redirects not followed (they could carry the
// key elsewhere), certificates verified, compressed answers accepted, a connection that stalls for
// a minute given up. A transfer under way ends, as a transport error, once `stop` says so (it is
// asked several times a second).
std::unique_ptr<HttpTransport> MakeCurlTransport(std::function<bool()> stop = nullptr);

}  // namespace korvane
