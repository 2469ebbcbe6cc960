#include "platform/message_reading.hpp"

#include <bit>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
namespace {

using nlohmann::ordered_json;

constexpr const char* kNotAMessage = "invalid message: expected the JSON text of {cmd, args}";

// Members are appended as they come; a repeated key is found once the object is complete, when
// its keys no longer move. (The ordered object's own insertion searches all earlier keys, which
// makes a message with many keys cost time in the square of their number.) Small objects are
// searched member by member, larger ones through an index of their keys.
constexpr std::size_t kIndexFrom = 16;

// The first place of each key of a complete object: open addressing over member positions, so
// no key is copied and nothing is allocated per key.
class FirstPlaces {
 public:
  explicit FirstPlaces(const ordered_json::object_t& object)
      : members_(object.begin()), slots_(std::bit_ceil(object.size() * 2), kEmpty) {}

  // The first place of the key at `at`; a key not seen before takes `at` as its first place.
  std::size_t first_of(std::size_t at) {
    const std::string& key = members_[at].first;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = std::hash<std::string_view>{}(key)&mask;; slot = (slot + 1) & mask) {
      if (slots_[slot] == kEmpty) {
        slots_[slot] = at;
        return at;
      }
      if (members_[slots_[slot]].first == key) return slots_[slot];
    }
  }

 private:
  static constexpr std::size_t kEmpty = SIZE_MAX;
  ordered_json::object_t::const_iterator members_;
  std::vector<std::size_t> slots_;
};

void merge_repeated_keys(ordered_json::object_t& object) {
  auto members = object.begin();
  std::vector<bool> repeated;
  // The later value goes to the first place of its key.
  auto merge = [&](std::size_t first, std::size_t at) {
    if (repeated.empty()) repeated.resize(object.size(), false);
    members[first].second = std::move(members[at].second);
    repeated[at] = true;
  };
  if (object.size() < kIndexFrom) {
    for (std::size_t at = 1; at < object.size(); ++at) {
      for (std::size_t first = 0; first < at; ++first) {
        if (members[first].first != members[at].first) continue;
        merge(first, at);
        break;
      }
    }
  } else {
    FirstPlaces places(object);
    for (std::size_t at = 0; at < object.size(); ++at) {
      const std::size_t first = places.first_of(at);
      if (first != at) merge(first, at);
    }
  }
  if (repeated.empty()) return;
  ordered_json::object_t kept;
  for (std::size_t at = 0; at < object.size(); ++at) {
    if (!repeated[at]) kept.emplace_back(members[at].first, std::move(members[at].second));
  }
  object.swap(kept);
}

// Builds the parsed value with an explicit stack of open containers, refusing deep nesting.
class Builder {
 public:
  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(ordered_json::number_integer_t value) { return put(value); }
  bool number_unsigned(ordered_json::number_unsigned_t value) { return put(value); }
  bool number_float(ordered_json::number_float_t value, const ordered_json::string_t&) { return put(value); }
  bool string(ordered_json::string_t& value) { return put(std::move(value)); }
  bool binary(ordered_json::binary_t& value) { return put(ordered_json::binary(std::move(value))); }
  bool start_object(std::size_t) { return open(ordered_json::object()); }
  bool start_array(std::size_t) { return open(ordered_json::array()); }
  bool end_object() {
    merge_repeated_keys(frames_.back()->get_ref<ordered_json::object_t&>());
    frames_.pop_back();
    return true;
  }
  bool end_array() {
    frames_.pop_back();
    return true;
  }
  bool key(ordered_json::string_t& name) {
    auto& object = frames_.back()->get_ref<ordered_json::object_t&>();
    object.emplace_back(std::move(name), nullptr);
    slot_ = &object.back().second;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool too_deep() const { return too_deep_; }
  ordered_json take() { return std::move(root_); }

 private:
  // The new value goes into the innermost open container, or becomes the whole message.
  ordered_json* place(ordered_json value) {
    if (frames_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    ordered_json& container = *frames_.back();
    if (container.is_array()) {
      auto& items = container.get_ref<ordered_json::array_t&>();
      items.push_back(std::move(value));
      return &items.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }

  bool put(ordered_json value) {
    place(std::move(value));
    return true;
  }

  bool open(ordered_json empty) {
    if (frames_.size() >= kMaxMessageDepth) {
      too_deep_ = true;
      return false;
    }
    frames_.push_back(place(std::move(empty)));
    return true;
  }

  ordered_json root_;
  std::vector<ordered_json*> frames_;  // the containers still open, innermost last
  ordered_json* slot_ = nullptr;
  bool too_deep_ = false;
};

}  // namespace

support::Result<Message> read_message(std::string_view text) {
  using Read = support::Result<Message>;
  if (text.size() > kMaxMessageBytes) {
    return Read::fail("invalid message: larger than " + std::to_string(kMaxMessageBytes >> 20) + " MiB");
  }
  Builder builder;
  if (!ordered_json::sax_parse(text.begin(), text.end(), &builder)) {
    if (builder.too_deep()) {
      return Read::fail("invalid message: nested deeper than " + std::to_string(kMaxMessageDepth) + " levels");
    }
    return Read::fail(kNotAMessage);
  }
  ordered_json parsed = builder.take();
  if (!parsed.is_object()) return Read::fail(kNotAMessage);
  const auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string()) return Read::fail(kNotAMessage);
  Message message{cmd->get<std::string>(), ordered_json::object()};
  if (const auto args = parsed.find("args"); args != parsed.end() && !args->is_null()) {
    if (!args->is_object()) return Read::fail("invalid message: args of " + message.cmd + " must be an object");
    message.args = std::move(*args);
  }
  return Read::ok(std::move(message));
}

}  // namespace platform
