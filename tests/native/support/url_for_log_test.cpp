#include "support/url_for_log.hpp"

#include <gtest/gtest.h>

namespace {

TEST(UrlForLog, shows_no_query_fragment_or_credentials) {
  const struct {
    const char* url;
    const char* shown;
  } cases[] = {
      {"https://files.example/a.zip?sig=s3cret&exp=1", "https://files.example/a.zip"},
      {"https://files.example/a.zip#token=s3cret", "https://files.example/a.zip"},
      {"https://ann:s3cret@files.example/a.zip", "https://files.example/a.zip"},
      {"https://files.example/path/with@sign.zip", "https://files.example/path/with@sign.zip"},
      {"https://ann@files.example?q=@x", "https://files.example"},
      {"http://127.0.0.1:9000/files/", "http://127.0.0.1:9000/files/"},
      {"not a url?x=1", "not a url"},
  };
  for (const auto& c : cases) EXPECT_EQ(support::url_for_log(c.url), c.shown) << c.url;
}

}  // namespace
