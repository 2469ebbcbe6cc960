#pragma once

#include <optional>
#include <string>

namespace channel {

// The request as it goes on the wire: one line. Nothing when there is nothing to send.
std::optional<std::string> normalize_request_data(const std::optional<std::string>& request_data);

}  // namespace channel
