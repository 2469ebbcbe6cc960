#include "platform/permissions.hpp"

#include <gtest/gtest.h>

namespace {

const std::string kAppData = "/home/seller/.local/share/com.quillora.desktop";

const platform::PermissionSet& permissions() {
  static const platform::PermissionSet set(context::make_app_context().capability, kAppData);
  return set;
}

platform::FacilityRequest request(std::string facility, std::string operation, std::string window = "main",
                                  std::optional<std::string> target = std::nullopt, bool local = true) {
  return {std::move(facility), std::move(operation), std::move(window), local, std::move(target)};
}

TEST(Permissions, the_capability_lists_113_operations) {
  EXPECT_EQ(context::make_app_context().capability.operations.size(), 113u);
}

TEST(Permissions, decides_each_call) {
  struct Case {
    const char* name;
    platform::FacilityRequest request;
    std::optional<std::string> refusal;
  };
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
      {"a file URL", request("opener", "open_url", "main", "file:///etc/passwd"), "opener.open_url not allowed on this URL"},
      {"open_path is refused", request("opener", "open_path", "main", "/tmp"), "opener.open_path not allowed"},
  };
  for (const auto& c : cases) EXPECT_EQ(permissions().check(c.request), c.refusal) << c.name;
}

TEST(Permissions, glob_matches_stars_anywhere) {
  EXPECT_TRUE(platform::glob_match("http://*", "http://a/b"));
  EXPECT_TRUE(platform::glob_match("tel:*", "tel:"));
  EXPECT_FALSE(platform::glob_match("http://*", "https://a"));
  EXPECT_TRUE(platform::glob_match("a*c*e", "abcde"));
  EXPECT_FALSE(platform::glob_match("a*c*e", "abcd"));
}

}  // namespace
