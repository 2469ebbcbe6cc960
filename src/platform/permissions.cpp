/*
 * Turns one capability into lookups and decides, per facility call, whether it may run. The
 * constructor copies the allowed operations, windows and opener patterns, and expands the
 * file-system scopes once. check then tests the operation, the window, the page's origin and, for
 * scoped operations only, the target, and returns the first refusal it meets.
 */
#include "platform/permissions.hpp"

#include <algorithm>
#include <filesystem>

namespace platform {
namespace {

std::string normal_path(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

// Only a scope that begins with $APPDATA is rebased: with app_data_dir "/data/app",
// "$APPDATA/notes.txt" becomes "/data/app/notes.txt"; any other scope is only normalised.
std::string expand_app_data(const std::string& scope, const std::string& app_data_dir) {
  const std::string marker = "$APPDATA";
  if (scope.rfind(marker, 0) != 0) return normal_path(scope);
  return normal_path(app_data_dir + scope.substr(marker.size()));
}

}  // namespace

// On a mismatch it backtracks to the last star: "a*c" against "abbc" matches a, notes the star,
// fails c against each b while resume moves on, then matches c with the pattern used up.
bool glob_match(const std::string& pattern, const std::string& text) {
  std::size_t p = 0, t = 0, star = std::string::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

PermissionSet::PermissionSet(const context::Capability& capability, const std::string& app_data_dir)
    : operations_(capability.operations.begin(), capability.operations.end()),
      windows_(capability.windows),
      local_only_(capability.local_only),
      url_patterns_(capability.opener_scope) {
  for (const auto& scope : capability.fs_scope) fs_paths_.push_back(expand_app_data(scope, app_data_dir));
}

bool PermissionSet::is_scoped(const std::string& facility, const std::string& operation) {
  return facility == "fs" || (facility == "opener" && operation == "open_url");
}

// A relative path is refused outright; an absolute one must equal one scope entry exactly after
// normalisation, with no prefix matching.
bool PermissionSet::path_allowed(const std::string& path) const {
  if (!std::filesystem::path(path).is_absolute()) return false;
  const std::string normal = normal_path(path);
  return std::find(fs_paths_.begin(), fs_paths_.end(), normal) != fs_paths_.end();
}

bool PermissionSet::url_allowed(const std::string& url) const {
  return std::any_of(url_patterns_.begin(), url_patterns_.end(),
                     [&](const std::string& pattern) { return glob_match(pattern, url); });
}

std::optional<std::string> PermissionSet::check(const FacilityRequest& request) const {
  const std::string name = request.facility + "." + request.operation;
  // Operations are keyed as "facility|operation", while refusals name the call as
  // "facility.operation".
  if (!operations_.contains(request.facility + "|" + request.operation)) return name + " not allowed";
  if (std::find(windows_.begin(), windows_.end(), request.window) == windows_.end()) {
    return name + " not allowed on window \"" + request.window + "\"";
  }
  if (local_only_ && !request.local_page) return name + " not allowed for pages outside the application";
  if (!is_scoped(request.facility, request.operation)) return std::nullopt;
  if (request.facility == "fs") {
    if (!request.target || !path_allowed(*request.target)) return name + " not allowed on this path";
  } else if (!request.target || !url_allowed(*request.target)) {
    return name + " not allowed on this URL";
  }
  return std::nullopt;
}

}  // namespace platform
