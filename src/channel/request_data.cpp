#include "channel/request_data.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace channel {

std::optional<std::string> normalize_request_data(const std::optional<std::string>& request_data) {
  if (!request_data || request_data->empty()) return std::nullopt;
  std::string text = *request_data;
  if (text.starts_with("b{")) text.erase(0, 1);
  // Single quotes stand for double ones only in text that is not JSON yet: inside a valid JSON
  // text they belong to string values (a memo with an apostrophe) and must stay.
  if (!nlohmann::json::accept(text)) std::replace(text.begin(), text.end(), '\'', '"');
  if (text.back() != '\n') text += '\n';
  return text;
}

}  // namespace channel
