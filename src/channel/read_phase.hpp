#pragma once

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <cstddef>
#include <optional>
#include <string>

#include "channel/pool_timings.hpp"
#include "channel/read_deadline.hpp"

namespace channel {

struct ReadOutcome {
  std::optional<std::string> failure;  // the exchange's failure text; no reply then
  std::string reply;
  // Only a reply whose JSON value completed, followed by nothing but white space, leaves the
  // connection fit for another request: after any other ending, what the peer sends later
  // could be taken for the next reply.
  bool reusable = false;
};

// Reads one reply from a socket in non-blocking mode. A reply that begins with `{` or `[` ends
// when that JSON value is complete; any other ends when the peer closes or falls silent. The
// size cap and `limit`, which bounds the phase as a whole and is watched by the connection's
// `watch`, end both kinds; `timer` bounds the silence. `expected` is the size of the
// connection's previous reply: a reply that outgrows its first read gets room for that much at
// once, so it is not moved again and again while it grows.
asio::awaitable<ReadOutcome> read_reply(asio::ip::tcp::socket& stream, ReadDeadline& watch, asio::steady_timer& timer,
                                        Clock::duration limit, std::size_t expected);

}  // namespace channel
