#pragma once

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <optional>
#include <string>

#include "channel/pool_timings.hpp"

namespace channel {

struct ReadOutcome {
  std::optional<std::string> failure;  // the exchange's failure text; no reply then
  std::string reply;
  // The phase stopped before the peer was done (a limit, the size cap, a failed read): whatever
  // it sends later belongs to this request, so the connection must carry no other.
  bool cut_short = false;
};

// Reads a reply from a socket in non-blocking mode until the peer closes, falls silent, a limit passes or the size cap
// is exceeded. `limit` bounds each read and the phase as a whole.
asio::awaitable<ReadOutcome> read_reply(asio::ip::tcp::socket& stream, asio::steady_timer& timer,
                                        Clock::duration limit);

}  // namespace channel
