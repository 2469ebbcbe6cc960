#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace context {

struct SemanticVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;
};

// A window's creation options, logical pixels.
struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> x;
  std::optional<double> y;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focus = true;
  bool visible = true;
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool hidden_title = false;
  bool shadow = true;
};

// The front end's permission set: who may call which facility operation on what.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  bool local_only = true;
  std::vector<std::string> operations;  // "facility|operation"
  std::vector<std::string> fs_scope;    // paths, "$APPDATA" for the application-data folder
  std::vector<std::string> opener_scope;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string library_name;
};

// Everything the application knows before its event loop starts; fixed at build time.
struct AppContext {
  std::string product_name;
  SemanticVersion version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  bool transparent_webviews = false;
  std::vector<std::string> deep_link_schemes;
  Capability capability;
  PackageInfo package;
  std::span<const std::uint8_t> default_icon;
};

AppContext make_app_context();

}  // namespace context
