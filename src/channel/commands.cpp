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
  co_return CommandReply::ok(response.to_json());
}

asio::awaitable<CommandReply> tcp_close_connection(Json args, CommandContext ctx) {
  auto closed = co_await ctx.state.get<TcpManager>()->close_connection(args.at("connectionId").get<std::string>());
  if (!closed) co_return CommandReply::fail(closed.error());
  co_return CommandReply::ok(nullptr);
}

asio::awaitable<CommandReply> tcp_get_active_connections(Json, CommandContext ctx) {
  co_return CommandReply::ok(Json(ctx.state.get<TcpManager>()->active_connection_ids()));
}

}  // namespace

std::vector<support::CommandSpec> commands() {
  using support::CommandMode;
  return {
      {"tcp_request_command",
       CommandMode::Task,
       {{"api", KeyKind::Record, false, refuse_api_request}, {"state", KeyKind::InjectedState}},
       {},
       tcp_request_command},
      {"tcp_close_connection",
       CommandMode::Task,
       {{"connectionId", KeyKind::Text}, {"state", KeyKind::InjectedState}},
       {},
       tcp_close_connection},
      {"tcp_get_active_connections",
       CommandMode::Task,
       {{"state", KeyKind::InjectedState}},
       {},
       tcp_get_active_connections},
  };
}

}  // namespace channel
