#include "shell/second_instance.hpp"

#include <stdexcept>

#include "platform/application.hpp"
#include "platform/deep_links.hpp"
#include "platform/main_thread.hpp"
#include "support/log.hpp"

namespace shell {
namespace {

// The link reaches the page as a bound string argument, never as script text.
constexpr const char* kDispatchDeepLink = "window.dispatchEvent(new CustomEvent('deep-link-url', { detail: link }));";

const context::WindowConfig& declared_main(const context::AppContext& context) {
  for (const auto& window : context.windows) {
    if (window.label == "main") return window;
  }
  throw std::logic_error("window \"main\" is missing: the application context always declares it");
}

}  // namespace

std::string link_without_query(const std::string& link) { return link.substr(0, link.find('?')); }

void on_second_instance(platform::Application& app, std::vector<std::string> args, std::string) {
  support::log_line("收到新实例请求，聚焦现有窗口");
  auto links = platform::deep_link_arguments(args, app.context().deep_link_schemes);
  platform::run_on_main([&app, links = std::move(links)] {
    platform::Window* main = app.window("main");
    // The launcher is the only way back to a closed main window here, as the Dock is on macOS: the
    // window is made again, and its page gets the links once it listens for them.
    const bool made = !main;
    if (made) main = &app.create_window(declared_main(app.context()));
    main->show();
    main->focus();
    for (const auto& link : links) {
      support::log_line("单实例插件收到协议链接: " + link_without_query(link));
      if (made) {
        main->call_function_once_listening(platform::kDeepLinkNotice, kDispatchDeepLink, {{"link", link}});
      } else {
        main->call_function(kDispatchDeepLink, {{"link", link}});
      }
    }
  });
}

}  // namespace shell
