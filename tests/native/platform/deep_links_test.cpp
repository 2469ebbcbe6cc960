/*
 * Checks how deep links are picked from the command line and how the desktop handler entry is
 * built. The first argument is skipped as the program path. A link must start with one of the
 * given schemes, in that exact letter case, followed by "://". It is kept byte for byte, and one
 * that is not UTF-8 is dropped.
 */
#include "platform/deep_links.hpp"

#include <gtest/gtest.h>

#include "platform/scheme_handler_entry.hpp"

namespace {

using Args = std::vector<std::string>;

TEST(DeepLinkArguments, keeps_the_links_after_the_program_path_in_order) {
  const Args schemes{"quillora"};
  struct Case {
    const char* name;
    Args args;
    Args links;
  };
  const Case cases[] = {
      {"no arguments", {"/usr/bin/quillora"}, {}},
      {"nothing at all", {}, {}},
      {"the program path is never examined", {"quillora://first", "quillora://second"}, {"quillora://second"}},
      {"two links in order",
       {"/usr/bin/quillora", "quillora://a?nick=x", "--automation", "quillora://b"},
       {"quillora://a?nick=x", "quillora://b"}},
      {"other letter case", {"q", "Quillora://a", "QUILLORA://b"}, {}},
      {"leading space", {"q", " quillora://a"}, {}},
      {"colon without slashes", {"q", "quillora:a", "quillora:/a"}, {}},
      {"a longer scheme", {"q", "quillorax://a"}, {}},
      {"characters kept exactly",
       {"q", "quillora://cb?nick='a\"b'&x=\\1\n2&t=%E5%BA%97"},
       {"quillora://cb?nick='a\"b'&x=\\1\n2&t=%E5%BA%97"}},
      {"not UTF-8 text", {"q", "quillora://a\xff", "quillora://b"}, {"quillora://b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::deep_link_arguments(c.args, schemes), c.links) << c.name;
  // Several schemes may be given at once; each one matches its own links.
  EXPECT_EQ(platform::deep_link_arguments({"q", "a://x", "b://y"}, {"a", "b"}), (Args{"a://x", "b://y"}));
}

// Expected Exec values: "%" is doubled, and a path needing quotes is put in double quotes. There,
// quote, backslash, "$" and "`" get a backslash, and every backslash is then doubled again, so a
// quote becomes \\" and one backslash becomes four.
TEST(SchemeHandlerEntry, quotes_the_program_where_needed_so_that_it_reads_back_unchanged) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/quillora", "/usr/bin/quillora"},
      {"/opt/100%/q", "/opt/100%%/q"},
      {"/opt/My Apps/quillora", R"("/opt/My Apps/quillora")"},
      {"/opt/a\"b/q", R"("/opt/a\\"b/q")"},
      {"/opt/a\\b/q", R"("/opt/a\\\\b/q")"},
      {"/opt/$HOME/`q`", R"("/opt/\\$HOME/\\`q\\`")"},
      {"/opt/a\nb/q", R"("/opt/a\nb/q")"},
  };
  for (const auto& [path, exec] : cases) EXPECT_EQ(platform::exec_argument(path), exec) << path;
}

TEST(SchemeHandlerEntry, names_every_scheme) {
  // The Exec line ends in %u, and MimeType lists one x-scheme-handler per scheme, each followed by
  // ";".
  EXPECT_EQ(platform::scheme_handler_entry("Quillora", "/usr/bin/quillora", {"quillora", "other"}),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Quillora\n"
            "Exec=/usr/bin/quillora %u\n"
            "Terminal=false\n"
            "NoDisplay=true\n"
            "MimeType=x-scheme-handler/quillora;x-scheme-handler/other;\n");
}

}  // namespace
