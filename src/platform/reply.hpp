#pragma once

#include <string>

namespace platform {

// The answer to one call from a page. Answered exactly once, from any thread.
class Reply {
 public:
  virtual ~Reply() = default;
  virtual void resolve(const std::string& json_text) = 0;
  virtual void reject(const std::string& text) = 0;
};

}  // namespace platform
