/*
 * Gathers each subsystem's command rows into one table, in the listed group order.
 */
#include "shell/command_table.hpp"

#include "channel/commands.hpp"
#include "cipher/commands.hpp"
#include "downloads/commands.hpp"
#include "shell/file_commands.hpp"
#include "shell/greet.hpp"
#include "shell/window_commands.hpp"
#include "downloads/zip/commands.hpp"

namespace shell {
namespace {

std::vector<support::CommandRow> assemble() {
  std::vector<support::CommandRow> table;
  for (auto* group : {&greet_commands, &file_commands, &window_commands, &channel::commands, &cipher::commands,
                      &downloads::commands, &zip::commands}) {
    // Each group returns a fresh vector, so its rows can be moved out.
    for (auto& row : group()) table.push_back(std::move(row));
  }
  return table;
}

}  // namespace

const std::vector<support::CommandRow>& command_table() {
  // Built once on the first call under thread-safe static initialisation; later calls return the
  // same vector.
  static const std::vector<support::CommandRow> table = assemble();
  return table;
}

}  // namespace shell
