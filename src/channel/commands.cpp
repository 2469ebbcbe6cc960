/*
 * Registers the three TCP commands and adapts each to the TcpManager held in injected state. A
 * request passes from the api record through ApiRequest::read and TcpConfig::read to tcp_request,
 * whose ApiResponse goes back as JSON. Closing and listing forward straight to the manager.
 */
#include "channel/commands.hpp"

#include "channel/api_request.hpp"
#include "channel/tcp_config.hpp"
#include "channel/tcp_manager.hpp"
#include "support/log.hpp"

namespace channel {
namespace {

using support::CommandContext;
using support::CommandReply;
using support::KeyKind;
using Json = nlohmann::ordered_json;

// Serves as the record's reader: nullopt accepts the value, and a string is the error that rejects
// it.
std::optional<std::string> refuse_api_request(const Json& value) {
  auto request = ApiRequest::read(value);
  if (request) return std::nullopt;
  return request.error();
}

asio::awaitable<CommandReply> tcp_request_command(Json args, CommandContext ctx) {
  // The bridge has read `api` already; this only takes the values out.
  auto request = ApiRequest::read(args.at("api"));
  if (!request) co_return CommandReply::fail(request.error());
  support::log_line("收到TCP请求: command=" + request.value().command);
  auto config = TcpConfig::read(request.value().data);
  if (!config) co_return CommandReply::fail("解析TCP配置失败: " + config.error());
  auto manager = ctx.state.get<TcpManager>();
  auto response = co_await manager->tcp_request(std::move(config.value()));
  // Reached even when the exchange failed; that failure travels as an ok reply whose JSON has
  // success false and an error_message.
  co_return CommandReply::ok(response.to_json());
}

asio::awaitable<CommandReply> tcp_close_connection(Json args, CommandContext ctx) {
  auto closed = co_await ctx.state.get<TcpManager>()->close_connection(args.at("connectionId").get<std::string>());
  if (!closed) co_return CommandReply::fail(closed.error());
  // A successful close answers JSON null.
  co_return CommandReply::ok(nullptr);
}

asio::awaitable<CommandReply> tcp_get_active_connections(Json, CommandContext ctx) {
  // The id list becomes a JSON array of strings.
  co_return CommandReply::ok(Json(ctx.state.get<TcpManager>()->active_connection_ids()));
}

}  // namespace

std::vector<support::CommandRow> commands() {
  using support::CommandMode;
  // The api key is vetted by refuse_api_request, and state is marked InjectedState, matching the
  // ctx.state each task draws its TcpManager from.
  return {
      {.name = "tcp_request_command",
       .mode = CommandMode::Task,
       .keys = {{.name = "api", .kind = KeyKind::Record, .reader = refuse_api_request},
                {.name = "state", .kind = KeyKind::InjectedState}},
       .task = tcp_request_command},
      {.name = "tcp_close_connection",
       .mode = CommandMode::Task,
       .keys = {{.name = "connectionId", .kind = KeyKind::Text}, {.name = "state", .kind = KeyKind::InjectedState}},
       .task = tcp_close_connection},
      {.name = "tcp_get_active_connections",
       .mode = CommandMode::Task,
       .keys = {{.name = "state", .kind = KeyKind::InjectedState}},
       .task = tcp_get_active_connections},
  };
}

}  // namespace channel
