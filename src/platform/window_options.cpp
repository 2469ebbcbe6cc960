/*
 * Checks a page's window-creation JSON and fills a window definition from it in two passes. A
 * Reader first copies each known key whose type fits. It keeps the definition's default when a key
 * is absent or null, and it records only the first mistyped key; any such error ends the parse.
 * The filled definition then goes through checks on label, url, size and position, again keeping
 * only the first failure, which is returned with the command's prefix.
 */
#include "platform/window_options.hpp"

#include <cmath>
#include <optional>
#include <string>

namespace platform {
namespace {

using nlohmann::ordered_json;
using Parsed = support::Result<context::WindowConfig>;

// Every error text starts with this, so the caller sees which bridge command refused.
constexpr const char* kPrefix = "webview.create_webview_window: ";

bool label_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
         c == ':' || c == '_';
}

// A page of our own is a path ("index.html", "/#/float"); anything with a scheme is somebody else's.
bool names_other_site(const std::string& url) {
  // Example: "mailto:x" has a colon and no / ? #, so npos lies beyond the colon and the url is
  // refused; in "a/b:c" the slash comes before the colon, so it passes as a path.
  const auto colon = url.find(':');
  return colon != std::string::npos && url.find_first_of("/?#") > colon;
}

class Reader {
 public:
  explicit Reader(const ordered_json& options) : options_(options) {}

  const std::optional<std::string>& error() const { return error_; }

  void text(const char* key, std::string& into) {
    if (const auto* value = find(key)) {
      if (value->is_string()) {
        into = value->get<std::string>();
      } else {
        refuse(key, "a string");
      }
    }
  }

  void flag(const char* key, bool& into) {
    if (const auto* value = find(key)) {
      if (value->is_boolean()) {
        into = value->get<bool>();
      } else {
        refuse(key, "a boolean");
      }
    }
  }

  void number(const char* key, double& into) {
    std::optional<double> read;
    number(key, read);
    if (read) into = *read;
  }

  void number(const char* key, std::optional<double>& into) {
    if (const auto* value = find(key)) {
      // Integers pass too and are read as doubles; NaN or infinity is refused rather than stored.
      if (value->is_number() && std::isfinite(value->get<double>())) {
        into = value->get<double>();
      } else {
        refuse(key, "a finite number");
      }
    }
  }

  void fail(std::string why) {
    // Later failures are dropped, so the message always names the first problem found.
    if (!error_) error_ = kPrefix + std::move(why);
  }

 private:
  // Null counts as absent, as it does for every optional key of the bridge.
  const ordered_json* find(const char* key) const {
    const auto found = options_.find(key);
    return found == options_.end() || found->is_null() ? nullptr : &*found;
  }

  void refuse(const char* key, const char* expected) { fail("`" + std::string(key) + "` must be " + expected); }

  const ordered_json& options_;
  std::optional<std::string> error_;
};

}  // namespace

Parsed parse_window_options(const ordered_json& options) {
  if (!options.is_object()) return Parsed::fail(std::string(kPrefix) + "options must be an object");
  context::WindowConfig config;
  // The page used when the options carry no url.
  config.url = "index.html";
  Reader read(options);
  read.text("label", config.label);
  read.text("url", config.url);
  read.text("title", config.title);
  read.number("width", config.width);
  read.number("height", config.height);
  read.number("minWidth", config.min_width);
  read.number("minHeight", config.min_height);
  read.number("x", config.x);
  read.number("y", config.y);
  read.flag("center", config.center);
  read.flag("resizable", config.resizable);
  read.flag("maximizable", config.maximizable);
  read.flag("minimizable", config.minimizable);
  read.flag("closable", config.closable);
  read.flag("focus", config.focus);
  read.flag("visible", config.visible);
  read.flag("decorations", config.decorations);
  read.flag("transparent", config.transparent);
  read.flag("alwaysOnTop", config.always_on_top);
  read.flag("skipTaskbar", config.skip_taskbar);
  read.flag("hiddenTitle", config.hidden_title);
  read.flag("shadow", config.shadow);
  // Type errors end here, so the checks below never see a half-read definition.
  if (read.error()) return Parsed::fail(*read.error());

  // An empty label gets this message, and the character loop below then has nothing to scan.
  if (config.label.empty()) read.fail("`label` is required");
  for (char c : config.label) {
    if (!label_character(c)) {
      read.fail("`label` may hold only letters, digits and - / : _");
      break;
    }
  }
  if (names_other_site(config.url)) read.fail("`url` must be a page of the application");
  // Zero and negative sizes are refused here; non-finite ones were already refused by the reader.
  if (config.width <= 0 || config.height <= 0) read.fail("`width` and `height` must be above 0");
  // A position must give both coordinates or neither.
  if (config.x.has_value() != config.y.has_value()) read.fail("`x` and `y` go together");
  if (read.error()) return Parsed::fail(*read.error());
  return Parsed::ok(std::move(config));
}

}  // namespace platform
