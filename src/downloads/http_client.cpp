/*
 * Runs blocking HTTP GETs through libcurl and turns each one into a FetchOutcome. Each fetch
 * builds a fresh easy handle and an Exchange on its own stack. curl's header, body and progress
 * callbacks update that Exchange, hand the final response head and then the body to the
 * TransferSink, and record why they aborted. fetch maps that record to an outcome once
 * curl_easy_perform returns. The client owns one curl share handle, with one mutex per lock kind,
 * so the DNS cache and TLS sessions are reused across concurrent fetches, and libcurl's global
 * init runs once per process.
 */
#include "downloads/http_client.hpp"

#include <curl/curl.h>

#include <array>
#include <mutex>
#include <stdexcept>

namespace downloads {
namespace {

using Clock = std::chrono::steady_clock;

// Large reads keep the per-chunk cost (callback, write, progress check) small on fast links.
constexpr long receive_buffer_size = 256 * 1024;
// Caps the redirect chain. Once the cap is passed, curl fails the request; no final head has been
// handed on by then, so fetch reports RequestFailed.
constexpr long max_redirects = 10;

void init_curl_once() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  // call_once runs curl_global_init a single time even when clients are built on several threads.
  // The result is remembered, so after a failure every later construction throws the same error.
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK) throw std::runtime_error(std::string("libcurl init failed: ") + curl_easy_strerror(result));
}

// Strips spaces, tabs, CR and LF at both ends, since curl passes header lines with their CRLF
// still attached.
std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

std::string millis(std::chrono::milliseconds bound) { return std::to_string(bound.count()) + " milliseconds"; }

// What one fetch knows while curl runs it; curl's callbacks see it through their user pointer.
struct Exchange {
  // Records why a callback told curl to stop, so that fetch can tell a stop request, a sink
  // refusal and the two time-outs apart from curl's own errors.
  enum class Abort { None, Sink, Stop, HeadTimeout, IdleTimeout };

  Exchange(TransferSink& sink, TransferLimits limits) : sink(sink), limits(limits) {}

  TransferSink& sink;
  TransferLimits limits;
  Clock::time_point sent = Clock::now();
  Clock::time_point last_body = sent;
  ResponseHead current;  // the answer whose head is being read: after a redirect, the next one
  // seen_status ignores a blank line that comes before any status line. head_final ensures the
  // sink's on_head is called at most once per fetch.
  bool seen_status = false;
  bool head_final = false;
  Abort abort = Abort::None;
  std::string sink_reason;

  // The end of a head that curl does not answer itself (interim 1xx, a redirect it follows) is the final one.
  bool is_interim() const {
    // A 1xx reply such as 100 Continue is followed by another status line, so its end is not the
    // final head.
    if (current.status >= 100 && current.status < 200) return true;
    const std::string* location = current.header("Location");
    // A 3xx with a non-empty Location is one curl follows, because FOLLOWLOCATION is set. A 304,
    // or a 3xx without a Location, is final.
    return current.status >= 300 && current.status < 400 && location && !location->empty();
  }

  bool finish_head() {
    head_final = true;
    // The idle bound counts from the end of the head rather than from sending, so a slow head does
    // not use up the body's allowance.
    last_body = Clock::now();
    // A non-empty optional from the sink is a refusal. Returning false makes on_header return 0,
    // which curl treats as an error and ends the transfer.
    if (auto refused = sink.on_head(current)) {
      abort = Abort::Sink;
      sink_reason = std::move(*refused);
      return false;
    }
    return true;
  }
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  // Returning anything other than the byte count makes curl abort; abort records the real cause
  // for fetch.
  if (exchange.sink.stop_requested()) {
    exchange.abort = Exchange::Abort::Stop;
    return 0;
  }
  if (line.starts_with("HTTP/")) {
    // Each status line starts a new answer, so after a redirect or a 1xx reply the earlier head's
    // fields are dropped.
    exchange.current = ResponseHead{};
    exchange.seen_status = true;
    // "HTTP/1.1 404 Not Found": the code after the first space, the reason phrase after the next one.
    const auto space = line.find(' ');
    if (space != std::string_view::npos) {
      const std::string_view rest = line.substr(space + 1);
      // strtol reads digits up to the next space: "HTTP/1.1 206 Partial Content" gives 206 and the
      // reason "Partial Content". A status line without a space leaves the status at 0.
      exchange.current.status = std::strtol(rest.data(), nullptr, 10);
      if (const auto reason_at = rest.find(' '); reason_at != std::string_view::npos)
        exchange.current.reason = trim(rest.substr(reason_at + 1));
    }
  } else if (trim(line).empty()) {
    // Trailers of a chunked body end with a blank line too: the final head is handed on once.
    if (exchange.seen_status && !exchange.head_final && !exchange.is_interim() && !exchange.finish_head()) return 0;
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    // Splits at the first colon only, so a value such as a Location address keeps its own colons.
    // A line with no colon is ignored.
    exchange.current.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  if (exchange.sink.stop_requested()) {
    exchange.abort = Exchange::Abort::Stop;
    return 0;
  }
  // Refreshed before the sink runs, so time the sink spends writing counts as activity for the
  // idle bound.
  exchange.last_body = Clock::now();
  if (auto refused = exchange.sink.on_body(std::string_view(data, size * count))) {
    exchange.abort = Exchange::Abort::Sink;
    exchange.sink_reason = std::move(*refused);
    return 0;
  }
  return size * count;
}

// curl calls this about once a second even when nothing arrives: the place for stops and silence bounds.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // Returning non-zero makes curl abort with a callback error. fetch then reports from abort
  // rather than from curl's code.
  auto& exchange = *static_cast<Exchange*>(user);
  const auto now = Clock::now();
  if (exchange.sink.stop_requested()) {
    exchange.abort = Exchange::Abort::Stop;
  } else if (!exchange.head_final && now - exchange.sent > exchange.limits.head_timeout) {
    exchange.abort = Exchange::Abort::HeadTimeout;
  } else if (exchange.head_final && now - exchange.last_body > exchange.limits.idle_timeout) {
    exchange.abort = Exchange::Abort::IdleTimeout;
  }
  return exchange.abort == Exchange::Abort::None ? 0 : 1;
}

}  // namespace

// Holds the share handle and one mutex per curl_lock_data value. curl passes the kind of data it
// needs, so DNS data and TLS session data lock independently.
struct HttpClient::Share {
  CURLSH* handle = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Share*>(user)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<Share*>(user)->locks[data].unlock(); }
};

// The Share lives in its own heap object, so the address handed to curl as user data stays fixed
// for the client's lifetime.
HttpClient::HttpClient(TransferLimits limits) : limits_(limits), share_(std::make_unique<Share>()) {
  init_curl_once();
  share_->handle = curl_share_init();
  if (!share_->handle) throw std::runtime_error("libcurl share init failed");
  // Connections are not shared: libcurl does not support sharing them between threads.
  if (curl_share_setopt(share_->handle, CURLSHOPT_LOCKFUNC, &Share::lock) != CURLSHE_OK ||
      curl_share_setopt(share_->handle, CURLSHOPT_UNLOCKFUNC, &Share::unlock) != CURLSHE_OK ||
      curl_share_setopt(share_->handle, CURLSHOPT_USERDATA, share_.get()) != CURLSHE_OK ||
      curl_share_setopt(share_->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK ||
      curl_share_setopt(share_->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK) {
    // Cleaned up here because the destructor does not run when the constructor throws.
    curl_share_cleanup(share_->handle);
    throw std::runtime_error("libcurl share setup failed");
  }
}

// curl_share_cleanup refuses while an easy handle still uses the share, so the client must outlive
// all of its fetches.
HttpClient::~HttpClient() { curl_share_cleanup(share_->handle); }

FetchOutcome HttpClient::fetch(const std::string& url, uint64_t range_from, TransferSink& sink) const {
  // A fresh easy handle per fetch keeps concurrent fetches apart, and the unique_ptr cleans it up
  // on every return path.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
  if (!easy) return {FetchOutcome::Kind::RequestFailed, "failed to create a request"};

  Exchange exchange(sink, limits_);
  // curl writes its detailed message here. When it stays empty, the reason falls back to
  // curl_easy_strerror.
  char error_text[CURL_ERROR_SIZE] = "";
  // Declared outside the if so that its c_str stays valid until perform. An offset of 1048576
  // gives "1048576-", an open-ended range.
  const std::string range = std::to_string(range_from) + "-";
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_SHARE, share_->handle);
  // Keeps curl from using signals for its time-outs; those signals are not usable when fetches run
  // on several threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
  // Only http and https are accepted, both for the first address and for every redirect target.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, max_redirects);
  // Keeps proxy CONNECT responses out of the header callback, so they are not taken for the
  // server's answer.
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // Connecting gets the same bound as the head, and on_progress enforces that bound over the whole
  // wait for the head.
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(limits_.head_timeout.count()));
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, receive_buffer_size);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &exchange);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  // A Range header is sent only for a positive offset; from offset 0 the request is a plain GET.
  if (range_from > 0) curl_easy_setopt(e, CURLOPT_RANGE, range.c_str());

  const CURLcode code = curl_easy_perform(e);
  // The callback's reason wins over curl's code, which would only say the transfer was aborted.
  switch (exchange.abort) {
    case Exchange::Abort::Stop: return {FetchOutcome::Kind::Stopped, {}};
    case Exchange::Abort::Sink: return {FetchOutcome::Kind::SinkFailed, exchange.sink_reason};
    case Exchange::Abort::HeadTimeout:
      return {FetchOutcome::Kind::RequestFailed, "no response head within " + millis(limits_.head_timeout), true};
    case Exchange::Abort::IdleTimeout:
      return {FetchOutcome::Kind::BodyFailed, "no body data received for " + millis(limits_.idle_timeout), true};
    case Exchange::Abort::None: break;
  }
  if (code == CURLE_OK) {
    // An answer curl did not follow further (a redirect without a usable target) is the final one too.
    if (!exchange.head_final && exchange.seen_status && !exchange.finish_head())
      return {FetchOutcome::Kind::SinkFailed, exchange.sink_reason};
    return {};
  }
  std::string reason = error_text[0] ? error_text : curl_easy_strerror(code);
  // Whether the head was handed on decides the kind: a failure after the head is BodyFailed, and a
  // failure before it is RequestFailed.
  return {exchange.head_final ? FetchOutcome::Kind::BodyFailed : FetchOutcome::Kind::RequestFailed, reason};
}

}  // namespace downloads
