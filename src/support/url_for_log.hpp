#pragma once

#include <string>

namespace support {

// The address as a log line may show it: without its query and fragment, where signed addresses
// carry their tokens, and without any user name and password before the host.
std::string url_for_log(const std::string& url);

}  // namespace support
