#pragma once

#include <nlohmann/json.hpp>

#include "context/app_context.hpp"
#include "support/result.hpp"

namespace platform {

// Reads a page's window-creation options (logical pixels, the keys of the declared windows) into a
// window definition. Absent keys keep the definition's defaults; a key of the wrong type is refused.
support::Result<context::WindowConfig> parse_window_options(const nlohmann::ordered_json& options);

}  // namespace platform
