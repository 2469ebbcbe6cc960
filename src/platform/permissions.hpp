#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "context/app_context.hpp"

namespace platform {

// One facility call as the permission check sees it.
struct FacilityRequest {
  std::string facility;
  std::string operation;
  std::string window;                 // calling window's label
  bool local_page = false;            // page served by the application's own scheme
  std::optional<std::string> target;  // resolved file path or URL, for scoped operations
};

// The capability resolved once into lookups; checked before any facility runs.
class PermissionSet {
 public:
  PermissionSet(const context::Capability& capability, const std::string& app_data_dir);

  // The refusal text, or nothing when the call may go ahead.
  std::optional<std::string> check(const FacilityRequest& request) const;

  // Operations whose target must lie in a scope.
  static bool is_scoped(const std::string& facility, const std::string& operation);

 private:
  bool path_allowed(const std::string& path) const;
  bool url_allowed(const std::string& url) const;

  std::unordered_set<std::string> operations_;
  std::vector<std::string> windows_;
  bool local_only_;
  std::vector<std::string> fs_paths_;
  std::vector<std::string> url_patterns_;
};

// '*' matches any run of characters, every other character itself.
bool glob_match(const std::string& pattern, const std::string& text);

}  // namespace platform
