#include "channel/host_lookup.hpp"

#include <asio/co_spawn.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/ip/address.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>
#include <optional>
#include <variant>

namespace channel {
namespace {

using asio::ip::tcp;
using support::Result;

// A look-up under way. The system's resolver cannot be called off, so at the limit the exchange
// leaves it to finish alone; this state outlives the exchange for as long as the look-up runs.
struct Lookup {
  explicit Lookup(const asio::any_io_executor& strand) : resolver(strand), timer(strand) {}
  tcp::resolver resolver;
  asio::steady_timer timer;
  std::optional<std::error_code> error;  // set once the look-up is over
  tcp::resolver::results_type results;
};

// The failure text, or the address. (A coroutine awaited across executors answers a value that
// can be made empty first.)
using Found = std::variant<std::string, tcp::endpoint>;

// Runs on a strand, so the look-up's completion and the limit never touch the state at once.
asio::awaitable<Found> look_up(std::string host, std::uint16_t port, Clock::duration limit) {
  auto lookup = std::make_shared<Lookup>(co_await asio::this_coro::executor);
  lookup->timer.expires_after(limit);
  // The resolver runs the system's look-up on a thread of its own, never on a worker.
  lookup->resolver.async_resolve(host, std::to_string(port),
                                 [lookup](std::error_code error, tcp::resolver::results_type results) {
                                   lookup->error = error;
                                   lookup->results = std::move(results);
                                   lookup->timer.cancel();
                                 });
  co_await lookup->timer.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
  if (!lookup->error) co_return "解析主机超时";
  if (*lookup->error) co_return "解析主机失败: " + lookup->error->message();
  if (lookup->results.empty()) co_return "无法解析主机: " + host;
  co_return lookup->results.begin()->endpoint();
}

}  // namespace

asio::awaitable<Result<tcp::endpoint>> resolve(const std::string& host, std::uint16_t port, Clock::duration limit) {
  std::error_code literal_error;
  const auto literal = asio::ip::make_address(host, literal_error);
  if (!literal_error) co_return Result<tcp::endpoint>::ok(tcp::endpoint(literal, port));
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  auto found = co_await asio::co_spawn(strand, look_up(host, port, limit), asio::use_awaitable);
  if (auto* failure = std::get_if<std::string>(&found)) co_return Result<tcp::endpoint>::fail(std::move(*failure));
  co_return Result<tcp::endpoint>::ok(std::get<tcp::endpoint>(found));
}

}  // namespace channel
