/*
 * Pins the command table: every expected command must be there once with the same mode and the
 * same key rows in order, and no extra command is allowed. Each row is reduced to comparable text
 * by `key_text`, so function members are compared only by whether they are present. The test also
 * checks that a row carries the handler that matches its mode.
 */
#include "shell/command_table.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

using support::CommandMode;
using support::KeyKind;

// A key row as the bridge reads it: its name, kind and, for an optional boolean, its default.
std::string key_text(const support::KeyRow& key) {
  std::ostringstream text;
  // The kind is written as its integer value, so reordering the KeyKind enumerators changes the
  // text on both sides alike and is not detected.
  text << key.name << ':' << static_cast<int>(key.kind);
  if (key.kind == KeyKind::OptionalBool) text << '=' << key.default_value;
  // Functions cannot be compared, so for a record key only the presence of a reader is checked,
  // not what it accepts.
  if (key.kind == KeyKind::Record) text << (key.reader ? "+reader" : "-reader");
  return text.str();
}

struct Expected {
  CommandMode mode;
  std::vector<support::KeyRow> keys;
};

// The front end's whole vocabulary of native commands with their keys in order; a row added, lost,
// renamed or given another key fails here.
TEST(CommandTable, holds_exactly_these_commands_with_their_modes_and_keys) {
  const auto text = [](const std::string& name) { return support::KeyRow{.name = name, .kind = KeyKind::Text}; };
  const auto flag = [](const std::string& name, bool fallback) {
    return support::KeyRow{.name = name, .kind = KeyKind::OptionalBool, .default_value = fallback};
  };
  const support::KeyRow app{.name = "appHandle", .kind = KeyKind::InjectedApp};
  const support::KeyRow state{.name = "state", .kind = KeyKind::InjectedState};
  // The reader's body is never called here; it exists only so `key_text` shows "+reader".
  const support::KeyRow api{.name = "api", .kind = KeyKind::Record, .reader = [](const auto&) { return std::nullopt; }};
  const support::KeyRow x{.name = "x", .kind = KeyKind::Number};
  const support::KeyRow y{.name = "y", .kind = KeyKind::Number};
  // Shared by the five download commands that act on one task.
  const std::vector<support::KeyRow> task_keys{text("taskId"), state};

  // Keyed by name, so the table may list commands in any order; within a command, key order is
  // compared.
  const std::map<std::string, Expected> expected{
      {"greet", {CommandMode::Sync, {text("name")}}},
      {"open_file_in_directory", {CommandMode::Sync, {text("path")}}},
      {"delete_file_safe", {CommandMode::Task, {text("path")}}},
      {"set_macos_window_transparent", {CommandMode::Sync, {}}},
      {"show_float_window", {CommandMode::Task, {app}}},
      {"hide_float_window", {CommandMode::Task, {app}}},
      {"toggle_float_window", {CommandMode::Task, {app}}},
      {"update_float_position", {CommandMode::Task, {app, x, y}}},
      {"tcp_request_command", {CommandMode::Task, {api, state}}},
      {"tcp_close_connection", {CommandMode::Task, {text("connectionId"), state}}},
      {"tcp_get_active_connections", {CommandMode::Task, {state}}},
      {"encrypt_text", {CommandMode::Task, {text("key"), text("plaintext")}}},
      {"decrypt_text", {CommandMode::Task, {text("key"), text("ciphertext")}}},
      {"add_download_task",
       {CommandMode::Task,
        {text("url"), text("fileNameDown"), {.name = "userinfo", .kind = KeyKind::Any}, text("saveDir"), state}}},
      {"start_download", {CommandMode::Task, task_keys}},
      {"pause_download", {CommandMode::Task, task_keys}},
      {"resume_download", {CommandMode::Task, task_keys}},
      {"cancel_download", {CommandMode::Task, task_keys}},
      {"delete_download_task", {CommandMode::Task, task_keys}},
      {"get_download_tasks", {CommandMode::Task, {state}}},
      {"extract_zip_file",
       {CommandMode::Task, {text("zipPath"), text("extractTo"), flag("overwrite", false), flag("createSubdir", true)}}},
      {"download_and_extract",
       {CommandMode::Task,
        {text("url"), text("downloadDir"), text("extractTo"), flag("deleteZipAfterExtract", true),
         flag("overwriteFiles", false)}}},
      {"extract_all_zips_in_folder",
       {CommandMode::Task,
        {text("folderPath"), text("extractTo"), flag("recursive", false), flag("deleteAfterExtract", false)}}},
  };

  using Keys = std::vector<std::string>;
  const auto texts = [](const std::vector<support::KeyRow>& keys) {
    Keys out;
    for (const auto& key : keys) out.push_back(key_text(key));
    return out;
  };
  std::map<std::string, std::pair<CommandMode, Keys>> table, wanted;
  for (const auto& [name, row] : expected) wanted.emplace(name, std::pair{row.mode, texts(row.keys)});
  for (const auto& row : shell::command_table()) {
    // `emplace` fails when a name was already added, which flags a command listed twice.
    EXPECT_TRUE(table.emplace(row.name, std::pair{row.mode, texts(row.keys)}).second) << "twice: " << row.name;
    // A Sync row must carry only a sync handler and a Task row only a task handler.
    EXPECT_EQ(row.mode == CommandMode::Sync, bool(row.sync)) << row.name;
    EXPECT_EQ(row.mode == CommandMode::Task, bool(row.task)) << row.name;
  }
  for (const auto& [name, row] : wanted) {
    const auto found = table.find(name);
    ASSERT_NE(found, table.end()) << "missing: " << name;
    EXPECT_EQ(found->second.first, row.first) << name;
    EXPECT_EQ(found->second.second, row.second) << name;
  }
  // Every wanted name has been found by now, so a larger table means it holds commands that are
  // not expected.
  EXPECT_EQ(table.size(), wanted.size());
}

}  // namespace
