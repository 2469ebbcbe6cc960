/*
 * Checks three download helpers by table. format_size turns byte counts into one-decimal text in
 * the largest fitting unit up to PB. status_text gives HTTP status codes with their standard
 * reason phrase. ResponseHead::announced_total gives the total size a response head announces.
 */
#include <gtest/gtest.h>

#include <limits>

#include "downloads/format_size.hpp"
#include "downloads/response_head.hpp"
#include "downloads/status_text.hpp"

using namespace downloads;

TEST(FormatSize, OneDecimalAndTheLargestFittingUnit) {
  // Units step by 1024 and stop at PB, so 2^60 shows as 1024.0 PB and the largest 64-bit value as
  // 16384.0 PB (2^64 / 2^50); 1048575 stays in KB and rounds to 1024.0.
  const std::vector<std::pair<uint64_t, std::string>> cases{
      {0, "0.0 B"},
      {1023, "1023.0 B"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {1048575, "1024.0 KB"},
      {1048576, "1.0 MB"},
      {uint64_t(1) << 30, "1.0 GB"},
      {uint64_t(1) << 40, "1.0 TB"},
      {uint64_t(1) << 50, "1.0 PB"},
      {uint64_t(1) << 60, "1024.0 PB"},
      {std::numeric_limits<uint64_t>::max(), "16384.0 PB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(format_size(bytes), text) << bytes;
}

TEST(StatusText, StandardReasonPhraseOrUnknown) {
  const std::vector<std::pair<long, std::string>> cases{
      {200, "200 OK"},
      {404, "404 Not Found"},
      {416, "416 Range Not Satisfiable"},
      {500, "500 Internal Server Error"},
      {599, "599 <unknown status code>"},
      {299, "299 <unknown status code>"},
  };
  // Codes without a standard phrase, even 299 and 599 inside known ranges, get the unknown marker.
  for (const auto& [code, text] : cases) EXPECT_EQ(status_text(code), text);
}

TEST(AnnouncedTotal, ContentRangeFirstThenContentLength) {
  using Fields = std::vector<std::pair<std::string, std::string>>;
  // Content-Range wins over Content-Length and gives the total after the slash. A star, a missing
  // or empty total, an extra slash, or a trailing control or non-ASCII byte gives 0, even when
  // Content-Length is present. Content-Length accepts a leading plus but gives 0 for a minus,
  // trailing text, empty text or anything above 2^64 - 1. Header names match in any case, and only
  // the first Content-Range counts.
  const std::vector<std::pair<Fields, uint64_t>> cases{
      {{}, 0},
      {{{"Content-Length", "5000"}}, 5000},
      {{{"CONTENT-LENGTH", "+5000"}}, 5000},
      {{{"content-length", "5000x"}}, 0},
      {{{"content-length", ""}}, 0},
      {{{"content-length", "-5"}}, 0},
      {{{"content-length", "18446744073709551615"}}, 18446744073709551615ull},
      {{{"content-length", "18446744073709551616"}}, 0},
      {{{"Content-Range", "bytes 1000-4999/5000"}, {"Content-Length", "4000"}}, 5000},
      {{{"content-range", "bytes 0-99/*"}, {"Content-Length", "100"}}, 0},
      {{{"Content-Range", "bytes 0-99"}, {"Content-Length", "100"}}, 0},
      {{{"Content-Range", "bytes 0-99/"}}, 0},
      {{{"Content-Range", "bytes\t0-1/2/3"}}, 0},
      {{{"Content-Range", "bytes\t0-1/2"}}, 2},
      {{{"Content-Range", "bytes 0-1/2\x7f"}}, 0},
      {{{"Content-Range", "bytes 0-1/2 \xc3\xa9"}}, 0},
      {{{"Content-Range", "bytes 0-1/5000"}, {"Content-Range", "bytes 0-1/7"}}, 5000},
  };
  for (const auto& [fields, total] : cases) {
    ResponseHead head{.status = 206, .headers = fields};
    EXPECT_EQ(head.announced_total(), total) << (fields.empty() ? "none" : fields.front().second);
  }
}
