#include "shell/command_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using support::CommandMode;

// The front end's whole vocabulary of native commands; a row added, lost or renamed fails here.
TEST(CommandTable, holds_exactly_the_23_commands_with_their_modes) {
  const std::map<std::string, CommandMode> expected{
      {"greet", CommandMode::Sync},
      {"open_file_in_directory", CommandMode::Sync},
      {"set_macos_window_transparent", CommandMode::Sync},
      {"show_float_window", CommandMode::Task},
      {"hide_float_window", CommandMode::Task},
      {"toggle_float_window", CommandMode::Task},
      {"update_float_position", CommandMode::Task},
      {"delete_file_safe", CommandMode::Task},
      {"tcp_request_command", CommandMode::Task},
      {"tcp_close_connection", CommandMode::Task},
      {"tcp_get_active_connections", CommandMode::Task},
      {"encrypt_text", CommandMode::Task},
      {"decrypt_text", CommandMode::Task},
      {"add_download_task", CommandMode::Task},
      {"start_download", CommandMode::Task},
      {"pause_download", CommandMode::Task},
      {"resume_download", CommandMode::Task},
      {"cancel_download", CommandMode::Task},
      {"delete_download_task", CommandMode::Task},
      {"get_download_tasks", CommandMode::Task},
      {"extract_zip_file", CommandMode::Task},
      {"download_and_extract", CommandMode::Task},
      {"extract_all_zips_in_folder", CommandMode::Task},
  };
  std::map<std::string, CommandMode> table;
  for (const auto& row : shell::command_table()) {
    EXPECT_TRUE(table.emplace(row.name, row.mode).second) << "twice: " << row.name;
    EXPECT_EQ(row.mode == CommandMode::Sync, bool(row.sync)) << row.name;
    EXPECT_EQ(row.mode == CommandMode::Task, bool(row.task)) << row.name;
  }
  EXPECT_EQ(table, expected);
}

}  // namespace
