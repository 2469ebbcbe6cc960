/*
 * Provides the sample greet command, a sync row that answers with a greeting built from its one
 * text argument.
 */
#include "shell/greet.hpp"

namespace shell {

// For "World" this yields "Hello, World! You've been greeted from the native side!".
std::string greet(const std::string& name) { return "Hello, " + name + "! You've been greeted from the native side!"; }

std::vector<support::CommandRow> greet_commands() {
  return {{
      .name = "greet",
      .mode = support::CommandMode::Sync,
      .keys = {{.name = "name", .kind = support::KeyKind::Text}},
      .sync =
          [](const nlohmann::ordered_json& args, support::CommandContext) {
            return support::CommandReply::ok(greet(args.at("name").get<std::string>()));
          },
  }};
}

}  // namespace shell
