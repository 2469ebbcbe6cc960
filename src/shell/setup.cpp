/*
 * Fits window "main" to the primary monitor at start-up, then creates the shared download and TCP
 * managers. on_setup wraps the platform window in MainWindow, an adapter onto FittedWindow. It
 * hands that adapter, with the monitor's width and scale, to fit_main_window, which holds the
 * sizing rules. Both managers go into the application state; the TCP manager's cleanup task is
 * started on the runtime's executor before it is stored.
 */
#include "shell/setup.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/application.hpp"
#include "channel/tcp_manager.hpp"
#include "downloads/download_manager.hpp"
#include "platform/monitors.hpp"
#include "support/log.hpp"

namespace shell {
namespace {

// Shortest text that reads back to the same double; whole numbers without a fraction.
std::string shortest(double value) {
  // std::to_chars without a format gives the shortest form that reads back exactly, so 1500.0
  // prints as "1500" and 1280.5 as "1280.5".
  if (std::isnan(value)) return "NaN";
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

// Forwards each call to the platform window it refers to, so it must not outlive that window.
class MainWindow final : public FittedWindow {
 public:
  explicit MainWindow(platform::Window& window) : window_(window) {}
  void hide() override { window_.hide(); }
  void maximize() override { window_.maximize(); }
  void set_resizable(bool resizable) override { window_.set_resizable(resizable); }
  void set_size(double width, double height) override { window_.set_size(width, height); }
  void set_min_size(double width, double height) override { window_.set_min_size(width, height); }
  void clear_min_size() override { window_.clear_min_size(); }
  void center() override { window_.center(); }
  void show() override { window_.show(); }

 private:
  platform::Window& window_;
};

}  // namespace

void fit_main_window(FittedWindow& window, std::optional<PrimaryMonitor> monitor) {
  window.hide();
  if (monitor) {
    // Logical width: a 2560-pixel monitor at scale 2 gives 1280, below 1500, so small mode;
    // exactly 1500 counts as large.
    const double width = monitor->physical_width / monitor->scale_factor;
    support::log_line("🖥️ 屏幕宽度: " + shortest(width) + "px (阈值: " + shortest(kLargeScreenMinWidth) +
                      "px)");
    if (width < kLargeScreenMinWidth) {
      support::log_line("📱 小屏幕模式: 最大化窗口");
      window.clear_min_size();
      window.maximize();
      window.set_resizable(false);
    } else {
      support::log_line("💻 大屏幕模式: 固定1500px宽度");
      window.set_size(kMainWindowWidth, kMainWindowHeight);
      window.set_resizable(true);
      window.set_min_size(kMainWindowWidth, kMainWindowHeight);
      window.center();
    }
  }
  // Without a monitor the window keeps its declared size and is only hidden and shown again.
  window.show();
}

void on_setup(platform::Application& app) {
  platform::Window* main = app.window("main");
  if (!main) throw std::logic_error("window \"main\" is missing: the application context always declares it");
  std::optional<PrimaryMonitor> monitor;
  if (auto primary = platform::primary_monitor())
    monitor = PrimaryMonitor{double(primary->width), primary->scale_factor};
  MainWindow fitted(*main);
  fit_main_window(fitted, monitor);

  if (platform::Window* shown = app.window("main")) {
    shown->set_decorations(true);
    shown->set_background(1, 1, 1, 1);
  }

  // Throws when its HTTP client cannot be built: start-up cannot go on without downloads.
  app.state().put(std::make_shared<downloads::DownloadManager>(app));

  auto tcp = std::make_shared<channel::TcpManager>(app);
  tcp->start_cleanup_task(app.runtime().executor());
  app.state().put(tcp);
}

}  // namespace shell
