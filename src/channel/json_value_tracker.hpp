#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace channel {

// JSON white space: the only bytes a reply may carry around its value.
bool is_json_space(char byte);
bool only_json_space(std::string_view bytes);

// Follows a reply as its bytes arrive and tells where its JSON object or array ends. It tracks
// strings with their escapes and the nesting of objects and arrays; it does not validate.
class JsonValueTracker {
 public:
  enum class Shape {
    Undecided,  // nothing but white space so far
    Json,       // began with `{` or `[`
    Other,      // began with any other byte
  };

  // Takes the next bytes of the reply. Once the value is complete, answers how many of these
  // bytes belong to it; later calls answer nothing.
  std::optional<std::size_t> feed(std::string_view bytes);

  Shape shape() const { return shape_; }
  bool complete() const { return complete_; }

 private:
  Shape shape_ = Shape::Undecided;
  bool complete_ = false;
  std::size_t depth_ = 0;
  bool in_string_ = false;
  bool escaped_ = false;
};

}  // namespace channel
