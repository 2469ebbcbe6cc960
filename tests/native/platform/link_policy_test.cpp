/*
 * Checks which link clicks go to the desktop's handler and which addresses the shell may open. A
 * click is handed over only with button 1, a new-window request or the first modifier, and not the
 * second one. Its scheme must also be http or https with "//", mailto or tel, in any letter case.
 * A shell target must be one of those with something after the scheme, and have no leading space.
 */
#include "platform/link_policy.hpp"

#include <gtest/gtest.h>

#include "platform/facilities/shell_facility.hpp"

namespace {

TEST(LinkPolicy, hands_new_window_and_modified_clicks_on_web_mail_and_phone_links_to_the_desktop) {
  using platform::LinkClick;
  struct Case {
    const char* name;
    LinkClick click;
    bool to_desktop;
  };
  const Case cases[] = {
      {"target _blank", {true, 1, false, false, "https://shop.example/item"}, true},
      {"ctrl click", {false, 1, true, false, "http://shop.example/"}, true},
      {"mail", {true, 1, false, false, "mailto:seller@example.com"}, true},
      {"phone", {false, 1, true, false, "tel:+8612345"}, true},
      {"upper-case scheme", {true, 1, false, false, "HTTPS://shop.example/"}, true},
      {"plain click stays in the page", {false, 1, false, false, "https://shop.example/"}, false},
      {"middle button", {true, 2, false, false, "https://shop.example/"}, false},
      {"with alt or command", {true, 1, true, true, "https://shop.example/"}, false},
      {"our own pages", {true, 1, false, false, "quillora-app://localhost/#/float"}, false},
      {"files", {true, 1, true, false, "file:///etc/passwd"}, false},
      {"http without slashes", {true, 1, false, false, "http:shop"}, false},
      {"no scheme", {true, 1, false, false, "shop.example"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::opens_in_desktop_handler(c.click), c.to_desktop) << c.name;
}

TEST(ShellOpen, opens_only_web_mail_and_phone_addresses) {
  const std::pair<const char*, bool> cases[] = {
      {"https://shop.example/", true},
      {"http://a.b", true},
      {"mailto:seller@example.com", true},
      {"tel:12345", true},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"https://", false},
      {"https:// x", false},
      {"ftp://a.b", false},
      {"", false},
      {"mailto:", false},
      {" https://a.b", false},
  };
  for (const auto& [target, allowed] : cases) EXPECT_EQ(platform::shell_open_allowed(target), allowed) << target;
}

}  // namespace
