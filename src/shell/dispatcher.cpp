/*
 * Routes a named command call to its row and answers through the shared reply. Sync rows read
 * their arguments and run on the calling thread. Task rows are spawned as coroutines on the
 * executor, where both argument reading and the handler run, and a thrown exception becomes a
 * rejection.
 */
#include "shell/dispatcher.hpp"

#include <asio/co_spawn.hpp>
#include <exception>

#include "platform/application.hpp"
#include "shell/arguments.hpp"
#include "shell/command_table.hpp"
#include "support/log.hpp"

namespace shell {
namespace {

using nlohmann::ordered_json;

void answer(platform::Reply& reply, const support::CommandReply& result) {
  if (result.is_ok()) {
    // Compact output; invalid UTF-8 in strings is replaced instead of making serialisation throw.
    reply.resolve(result.value().dump(-1, ' ', false, ordered_json::error_handler_t::replace));
  } else {
    reply.reject(result.error());
  }
}

asio::awaitable<void> run_task(support::CommandRow row, ordered_json args, support::CommandContext context,
                               std::shared_ptr<platform::Reply> reply) {
  auto arguments = read_arguments(row, args);
  if (!arguments) {
    reply->reject(arguments.error());
    co_return;
  }
  // Catching here means a failing handler still answers the call instead of leaving it pending.
  try {
    // GCC 12 mishandles a handler's awaitable made inside the co_await expression: keep it in a local.
    auto pending = row.task(std::move(arguments).value(), context);
    auto result = co_await std::move(pending);
    answer(*reply, result);
  } catch (const std::exception& failure) {
    reply->reject(failure.what());
  }
}

}  // namespace

bool dispatch(const std::vector<support::CommandRow>& table, const std::string& name, ordered_json args,
              support::CommandContext context, std::shared_ptr<platform::Reply> reply,
              const asio::any_io_executor& executor) {
  const support::CommandRow* row = nullptr;
  for (const auto& candidate : table) {
    // There is no break, so when names repeat, the last matching row is used.
    if (candidate.name == name) row = &candidate;
  }
  if (!row) return false;
  if (row->mode == support::CommandMode::Sync) {
    auto arguments = read_arguments(*row, args);
    if (!arguments) {
      reply->reject(arguments.error());
      return true;
    }
    try {
      answer(*reply, row->sync(arguments.value(), context));
    } catch (const std::exception& failure) {
      reply->reject(failure.what());
    }
    return true;
  }
  // The row is copied and args moved into the task; the completion handler only logs exceptions
  // that escaped run_task itself.
  asio::co_spawn(executor, run_task(*row, std::move(args), context, reply), [name](std::exception_ptr escaped) {
    if (!escaped) return;
    try {
      std::rethrow_exception(escaped);
    } catch (const std::exception& failure) {
      support::log_error_line("command " + name + " failed: " + failure.what());
    }
  });
  return true;
}

bool dispatch_command(platform::Application& app, platform::CommandCall& call) {
  // The context pairs the application and its state with the calling window.
  return dispatch(command_table(), call.name, std::move(call.args),
                  support::CommandContext{app, app.state(), call.window}, call.reply, app.runtime().executor());
}

}  // namespace shell
