#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "downloads/transfer_sink.hpp"

namespace downloads {

// Bounds of one request. The body itself has no total bound: a transfer that keeps receiving runs to its end.
struct TransferLimits {
  std::chrono::milliseconds head_timeout{30'000};  // from sending the request to the final answer's head
  std::chrono::milliseconds idle_timeout{30'000};  // longest wait for the next body byte
};

struct FetchOutcome {
  enum class Kind {
    Done,           // the whole answer went to the sink
    RequestFailed,  // no final head: connection, name lookup, TLS, head time-out, bad address
    BodyFailed,     // the body broke off or went silent
    SinkFailed,     // the sink refused; `reason` is its text
    Stopped,        // the sink asked to stop
  };
  Kind kind = Kind::Done;
  std::string reason;
  bool silent = false;  // the server sent nothing within a bound of TransferLimits
};

// The one HTTP client of the downloads: HTTP/1.1, redirects followed, name lookups and TLS sessions shared
// between transfers. Each fetch blocks its calling thread: run it off the asynchronous runtime's workers.
class HttpClient {
 public:
  // Throws std::runtime_error when libcurl cannot be set up.
  explicit HttpClient(TransferLimits limits);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // GET `url`, asking for the bytes from `range_from` on when it is above 0.
  FetchOutcome fetch(const std::string& url, uint64_t range_from, TransferSink& sink) const;

 private:
  struct Share;
  TransferLimits limits_;
  std::unique_ptr<Share> share_;
};

}  // namespace downloads
