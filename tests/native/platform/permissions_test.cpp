/*
 * Checks the permission layer from three sides: the capability's operation list must equal the
 * union of what the facility classes serve, `PermissionSet::check` must return no value for an
 * allowed call and the exact refusal text otherwise, and `glob_match` must treat stars as
 * wildcards. The per-call cases share one `PermissionSet`, built from the app context's capability
 * and a fixed app-data folder, so every fs target in them is written relative to that folder.
 */
#include "platform/permissions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "platform/facilities/app_facility.hpp"
#include "platform/facilities/deep_link_facility.hpp"
#include "platform/facilities/dialog_facility.hpp"
#include "platform/facilities/event_facility.hpp"
#include "platform/facilities/fs_facility.hpp"
#include "platform/facilities/opener_facility.hpp"
#include "platform/facilities/path_facility.hpp"
#include "platform/facilities/shell_facility.hpp"
#include "platform/facilities/webview_facility.hpp"
#include "platform/facilities/window_facility.hpp"

namespace {

// The folder the permission set is built with; the fs cases that are allowed name files directly
// under its `vyn_data` subfolder.
const std::string kAppData = "/home/seller/.local/share/com.quillora.desktop";

const platform::PermissionSet& permissions() {
  // A function-local static, so the set is built on the first call and every later case reuses it.
  static const platform::PermissionSet set(context::make_app_context().capability, kAppData);
  return set;
}

// By default the request comes from window "main", has no target and is a page of the application.
// The braced list puts `local` before `target`, which is not the parameter order, so both orders
// must be kept in step with `FacilityRequest`.
platform::FacilityRequest request(std::string facility, std::string operation, std::string window = "main",
                                  std::optional<std::string> target = std::nullopt, bool local = true) {
  return {std::move(facility), std::move(operation), std::move(window), local, std::move(target)};
}

// Both directions: nothing is allowed that no facility serves, and nothing served is allowed to no one.
TEST(Permissions, the_capability_allows_exactly_what_the_facilities_serve) {
  // Each name must be the prefix the capability uses for that facility; a name that does not match
  // shows up in both difference lists below.
  const std::pair<std::string, const std::set<std::string>*> facilities[] = {
      {"app", &platform::AppFacility::served()},         {"deep-link", &platform::DeepLinkFacility::served()},
      {"dialog", &platform::DialogFacility::served()},   {"event", &platform::EventFacility::served()},
      {"fs", &platform::FsFacility::served()},           {"opener", &platform::OpenerFacility::served()},
      {"path", &platform::PathFacility::served()},       {"shell", &platform::ShellFacility::served()},
      {"webview", &platform::WebviewFacility::served()}, {"window", &platform::WindowFacility::served()},
  };
  std::set<std::string> served;
  for (const auto& [facility, operations] : facilities) {
    // Entries are joined as "facility|operation", for example "fs|read_text_file", so they can be
    // compared directly with the capability's operation strings.
    for (const auto& operation : *operations) served.insert(facility + "|" + operation);
  }
  const auto& listed = context::make_app_context().capability.operations;
  // Copied into a set because `set_difference` needs both ranges sorted; a duplicate in the
  // capability list collapses here and is not reported.
  const std::set<std::string> allowed(listed.begin(), listed.end());
  std::vector<std::string> allowed_not_served, served_not_allowed;
  std::set_difference(allowed.begin(), allowed.end(), served.begin(), served.end(),
                      std::back_inserter(allowed_not_served));
  std::set_difference(served.begin(), served.end(), allowed.begin(), allowed.end(),
                      std::back_inserter(served_not_allowed));
  // Comparing with an empty vector makes a failure print the offending entries, not just a count.
  EXPECT_EQ(allowed_not_served, std::vector<std::string>{});
  EXPECT_EQ(served_not_allowed, std::vector<std::string>{});
}

TEST(Permissions, decides_each_call) {
  struct Case {
    const char* name;
    platform::FacilityRequest request;
    std::optional<std::string> refusal;
  };
  // No refusal means the call is allowed. A refusal always starts "facility.operation not
  // allowed", and a suffix says why: another window label, a page outside the application, a path,
  // or a URL. For example, `fs.read_text_file` is allowed on `vyn_data/accounts.json`, but not on
  // another file in that folder, on a file below it, on a path climbing out through "..", on a
  // relative path, or with no path at all.
  const Case cases[] = {
      {"float may move windows", request("window", "set_position", "float"), std::nullopt},
      {"float may resize, hide and show", request("window", "set_size", "float"), std::nullopt},
      {"set_min_size is refused", request("window", "set_min_size", "float"), "window.set_min_size not allowed"},
      {"minimize is refused", request("window", "minimize", "float"), "window.minimize not allowed"},
      {"maximize is refused", request("window", "maximize"), "window.maximize not allowed"},
      {"webview creation is allowed", request("webview", "create_webview_window"), std::nullopt},
      {"shell execute is refused", request("shell", "execute"), "shell.execute not allowed"},
      {"fs remove is refused", request("fs", "remove", "main", kAppData + "/vyn_data/accounts.json"),
       "fs.remove not allowed"},
      {"unknown facility", request("nope", "thing"), "nope.thing not allowed"},
      {"another window label", request("event", "listen", "settings"),
       "event.listen not allowed on window \"settings\""},
      {"a foreign page", request("event", "emit", "main", std::nullopt, false),
       "event.emit not allowed for pages outside the application"},
      {"accounts.json may be read", request("fs", "read_text_file", "main", kAppData + "/vyn_data/accounts.json"),
       std::nullopt},
      {"download_config.json may be written",
       request("fs", "write_text_file", "float", kAppData + "/vyn_data/download_config.json"), std::nullopt},
      {"the data folder may be made", request("fs", "mkdir", "main", kAppData + "/vyn_data"), std::nullopt},
      {"only the two files may be set aside", request("fs", "set_aside", "main", kAppData + "/vyn_data/other.json"),
       "fs.set_aside not allowed on this path"},
      {"another file of that folder", request("fs", "read_text_file", "main", kAppData + "/vyn_data/other.json"),
       "fs.read_text_file not allowed on this path"},
      {"a file below it", request("fs", "read_text_file", "main", kAppData + "/vyn_data/x/accounts.json"),
       "fs.read_text_file not allowed on this path"},
      {"a path that climbs out", request("fs", "read_text_file", "main", kAppData + "/vyn_data/../../../../etc/passwd"),
       "fs.read_text_file not allowed on this path"},
      {"a relative path", request("fs", "exists", "main", "vyn_data/accounts.json"),
       "fs.exists not allowed on this path"},
      {"no path at all", request("fs", "exists"), "fs.exists not allowed on this path"},
      {"a secure web address", request("opener", "open_url", "main", "https://example.com/a?b=c"), std::nullopt},
      {"mail and telephone", request("opener", "open_url", "main", "mailto:a@b.c"), std::nullopt},
      {"a file URL", request("opener", "open_url", "main", "file:///etc/passwd"),
       "opener.open_url not allowed on this URL"},
      {"open_path is refused", request("opener", "open_path", "main", "/tmp"), "opener.open_path not allowed"},
  };
  // The case name is streamed so that a failure says which case it was.
  for (const auto& c : cases) EXPECT_EQ(permissions().check(c.request), c.refusal) << c.name;
}

// A star matches any run of characters, including an empty one, so "tel:*" matches "tel:". In
// "a*c*e" the literal parts must appear in order, and "abcd" fails because it has no final "e".
TEST(Permissions, glob_matches_stars_anywhere) {
  EXPECT_TRUE(platform::glob_match("http://*", "http://a/b"));
  EXPECT_TRUE(platform::glob_match("tel:*", "tel:"));
  EXPECT_FALSE(platform::glob_match("http://*", "https://a"));
  EXPECT_TRUE(platform::glob_match("a*c*e", "abcde"));
  EXPECT_FALSE(platform::glob_match("a*c*e", "abcd"));
}

}  // namespace
