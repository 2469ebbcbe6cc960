#pragma once

#include <string>
#include <vector>

namespace platform {
class Application;
}

namespace shell {

// A later launch of the program: brings window "main" forward (made again when it was closed) and hands
// each deep link among the arguments to its page as the DOM event "deep-link-url". Runs on the
// asynchronous runtime.
void on_second_instance(platform::Application& app, std::vector<std::string> args, std::string cwd);

// The link as it may be printed: up to, not including, its first "?" (the query carries sign-in data).
std::string link_without_query(const std::string& link);

}  // namespace shell
