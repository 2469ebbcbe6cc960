#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace downloads {

// The head of the final answer to a request: status line and header fields in arrival order.
struct ResponseHead {
  long status = 0;
  std::string reason{};  // the status line's reason phrase; empty when the line has none
  std::vector<std::pair<std::string, std::string>> headers;

  // The first field of that name, compared without regard to case.
  const std::string* header(const std::string& name) const;

  // The whole file's size as announced: the number after "/" of Content-Range when that field is present,
  // else content-length; 0 when the chosen field is malformed or there is neither.
  uint64_t announced_total() const;
};

// An unsigned decimal within 64 bits, an optional leading "+", nothing else.
std::optional<uint64_t> parse_unsigned(const std::string& text);

}  // namespace downloads
