#pragma once

#include <asio/any_io_executor.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/reply.hpp"
#include "support/command.hpp"

namespace platform {
class Application;
struct CommandCall;
}  // namespace platform

namespace shell {

// Finds the row by exact name and answers the call exactly once: sync rows before returning,
// task rows from a task on `executor`, which takes the arguments over: nothing is copied on the
// calling thread. False when the name is not in the table (left unanswered).
bool dispatch(const std::vector<support::CommandRow>& table, const std::string& name, nlohmann::ordered_json args,
              support::CommandContext context, std::shared_ptr<platform::Reply> reply,
              const asio::any_io_executor& executor);

// The application's command dispatcher, over the command table.
bool dispatch_command(platform::Application& app, platform::CommandCall& call);

}  // namespace shell
