#pragma once

#include <functional>
#include <optional>
#include <memory>
#include <string>

#include "platform/reply.hpp"

namespace platform {

// Called once with the failure text, or nothing when the desktop took the request.
using LaunchDone = std::function<void(std::optional<std::string> error)>;

// Resolves the call with null once the desktop took the request, else rejects with `what` and the reason.
LaunchDone answer_when_launched(std::shared_ptr<Reply> reply, std::string what);

// Opens a URI with the desktop's default handler for its scheme or type. Main thread only.
void open_with_default_handler(const std::string& uri, LaunchDone done);

}  // namespace platform
