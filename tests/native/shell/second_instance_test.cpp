#include "shell/second_instance.hpp"

#include <gtest/gtest.h>

namespace {

TEST(SecondInstance, prints_a_link_only_up_to_its_query) {
  const std::pair<const char*, const char*> cases[] = {
      {"quillora://callback?nick=shop&token=secret&type=tb", "quillora://callback"},
      {"quillora://callback", "quillora://callback"},
      {"quillora://cb?a=1?b=2", "quillora://cb"},
      {"quillora://?token=secret", "quillora://"},
      {"quillora://a\nb?token=x", "quillora://a\nb"},
  };
  for (const auto& [link, printed] : cases) EXPECT_EQ(shell::link_without_query(link), printed) << link;
}

}  // namespace
