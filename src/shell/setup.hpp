#pragma once

#include <optional>

namespace platform {
class Application;
}

namespace shell {

inline constexpr double kLargeScreenMinWidth = 1500;
inline constexpr double kMainWindowWidth = 1500;
inline constexpr double kMainWindowHeight = 800;

// What fitting the main window needs of it; lets the sizing rules run without a display.
class FittedWindow {
 public:
  virtual ~FittedWindow() = default;
  virtual void hide() = 0;
  virtual void maximize() = 0;
  virtual void set_resizable(bool resizable) = 0;
  virtual void set_size(double width, double height) = 0;
  virtual void set_min_size(double width, double height) = 0;
  virtual void clear_min_size() = 0;
  virtual void center() = 0;
  virtual void show() = 0;
};

struct PrimaryMonitor {
  double physical_width = 0;
  double scale_factor = 1;
};

// Hides the window, sizes it for the primary monitor (small screens maximised, large ones
// 1500 x 800 centred), prints the width and mode lines, and shows it again. A maximised window drops
// the declared minimum size, which is larger than a small screen.
void fit_main_window(FittedWindow& window, std::optional<PrimaryMonitor> monitor);

// The setup hook: fits and shows window "main", paints it white, creates the shared managers.
void on_setup(platform::Application& app);

}  // namespace shell
