/*
 * Holds either a value or an error text in one variant; value() on a failure, or error() on a
 * success, throws std::bad_variant_access.
 */
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace support {

// A value or the exact error text that explains why there is none.
template <class T>
class Result {
 public:
  static Result ok(T value) { return Result(std::in_place_index<0>, std::move(value)); }
  static Result fail(std::string error) { return Result(std::in_place_index<1>, std::move(error)); }

  [[nodiscard]] bool is_ok() const { return state_.index() == 0; }
  explicit operator bool() const { return is_ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const std::string& error() const { return std::get<1>(state_); }

 private:
  // Building by index keeps ok and fail apart even when T is std::string.
  template <std::size_t I, class V>
  Result(std::in_place_index_t<I> index, V&& v) : state_(index, std::forward<V>(v)) {}

  std::variant<T, std::string> state_;
};

}  // namespace support
