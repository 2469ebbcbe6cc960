/*
 * Declares the greeting builder and its single synchronous command row.
 */
#pragma once

#include <string>
#include <vector>

#include "support/command.hpp"

namespace shell {

std::string greet(const std::string& name);

std::vector<support::CommandRow> greet_commands();

}  // namespace shell
