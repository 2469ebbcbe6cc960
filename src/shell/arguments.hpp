#pragma once

#include <nlohmann/json.hpp>

#include "support/command.hpp"

namespace shell {

// Reads a call's arguments by the row's keys, in order. Refuses at the first missing or mistyped
// key with a text naming the command and the key; otherwise returns exactly the keys the handler
// reads, optional booleans defaulted. Injected keys are never taken from the caller.
support::Result<nlohmann::ordered_json> read_arguments(const support::CommandRow& row,
                                                       const nlohmann::ordered_json& args);

}  // namespace shell
