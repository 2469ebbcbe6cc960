#include "platform/scheme_handler_entry.hpp"

namespace platform {
namespace {

// The characters that make an Exec argument need quotes.
constexpr const char* kReserved = " \t\n\"'\\><~|&;$*?#()`";

}  // namespace

std::string exec_argument(const std::string& argument) {
  // First the Exec quoting rules, then the escapes of a string value, which the reader undoes first.
  // A plain path stays unquoted: simpler readers of Exec (xdg-open's own) take its first word as is.
  const bool plain = argument.find_first_of(kReserved) == std::string::npos;
  std::string quoted = plain ? "" : "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
    if (c == '%') quoted += '%';
  }
  if (!plain) quoted += '"';
  std::string value;
  for (char c : quoted) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\t': value += "\\t"; break;
      case '\r': value += "\\r"; break;
      default: value += c;
    }
  }
  return value;
}

std::string scheme_handler_entry(const std::string& name, const std::string& executable,
                                 const std::vector<std::string>& schemes) {
  std::string mime_types;
  for (const auto& scheme : schemes) mime_types += "x-scheme-handler/" + scheme + ";";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         name +
         "\n"
         "Exec=" +
         exec_argument(executable) +
         " %u\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "MimeType=" +
         mime_types + "\n";
}

}  // namespace platform
