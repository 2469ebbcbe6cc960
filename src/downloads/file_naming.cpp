/*
 * Derives and checks file names by plain string work: a name taken from an address, a split into
 * stem and extension, and a test that a name is a single path component.
 */
#include "downloads/file_naming.hpp"

#include "support/uuid.hpp"

namespace downloads {

std::string extract_filename(const std::string& url) {
  // Without a '?', find gives npos and substr(0, npos) keeps the whole address.
  const std::string before_query = url.substr(0, url.find('?'));
  const auto slash = before_query.rfind('/');
  std::string last = slash == std::string::npos ? before_query : before_query.substr(slash + 1);
  if (!last.empty()) return last;
  return "download_" + support::uuid_v4();
}

std::pair<std::string, std::string> split_filename(const std::string& name) {
  std::string component = name;
  while (!component.empty() && component.back() == '/') component.pop_back();
  if (const auto slash = component.rfind('/'); slash != std::string::npos) component = component.substr(slash + 1);
  if (component.empty() || component == "." || component == "..") return {"", ""};
  const auto dot = component.rfind('.');
  // A leading dot is not an extension: ".bashrc" gives (".bashrc", ""), while "a.tar.gz" gives
  // ("a.tar", ".gz").
  if (dot == std::string::npos || dot == 0) return {component, ""};
  return {component.substr(0, dot), component.substr(dot)};
}

bool is_single_file_name(const std::string& name) {
  return name != "." && name != ".." && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace downloads
