#pragma once

namespace support {

// What the window commands do to one of the application's windows; the platform's windows implement it.
// Main thread only.
class AppWindow {
 public:
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void focus() = 0;
  virtual bool is_visible() const = 0;
  virtual void set_position(double x, double y) = 0;  // logical, outer top-left
  virtual bool has_native_window() const = 0;
  // The native window's own background goes clear: nothing is painted under the page.
  virtual void clear_native_background() = 0;

 protected:
  ~AppWindow() = default;
};

}  // namespace support
