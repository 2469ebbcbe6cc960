#pragma once

#include <asio/awaitable.hpp>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/app_handle.hpp"
#include "support/result.hpp"
#include "support/shared_state.hpp"

namespace support {

using CommandReply = Result<nlohmann::ordered_json>;

// The values the webview host injects into every call; `app` and `state` outlive every command.
struct CommandContext {
  AppHandle& app;
  SharedState& state;
  std::string window{};  // label of the calling page's window
};

enum class CommandMode { Sync, Task };

enum class KeyKind {
  Text,           // a JSON string
  Number,         // any JSON number, integral or not
  OptionalBool,   // absent or null takes the row's default; any other non-boolean is refused
  Any,            // any JSON value, null included, but present
  Record,         // read by the key's reader, whose text explains a refusal
  InjectedApp,    // `appHandle`: supplied by the webview host, never read from the caller
  InjectedState,  // `state`: supplied by the webview host, never read from the caller
};

// Returns why the value does not read as the record, or nothing when it does.
using RecordReader = std::function<std::optional<std::string>(const nlohmann::ordered_json&)>;

// One argument key of a command row.
struct KeyRow {
  std::string name;
  KeyKind kind;
  bool default_value = false;  // OptionalBool only
  RecordReader reader{};       // Record only
};

// `args` holds exactly the row's non-injected keys, validated, optional booleans defaulted.
using SyncHandler = std::function<CommandReply(const nlohmann::ordered_json& args, CommandContext ctx)>;
using TaskHandler = std::function<asio::awaitable<CommandReply>(nlohmann::ordered_json args, CommandContext ctx)>;

// One row of the command table: a command's name, how it runs, its keys in order and its handler.
struct CommandRow {
  std::string name;
  CommandMode mode;
  std::vector<KeyRow> keys;
  SyncHandler sync{};  // Sync rows
  TaskHandler task{};  // Task rows
};

}  // namespace support
