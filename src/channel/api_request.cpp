/*
 * Validates JSON against a two-field schema and moves the checked values into an ApiRequest.
 */
#include "channel/api_request.hpp"

#include "channel/json_reading.hpp"

namespace channel {

support::Result<ApiRequest> ApiRequest::read(const nlohmann::ordered_json& value) {
  using namespace json_reading;
  static const std::vector<Field> fields = {
      {"command", true, check_string},
      {"data", true, [](const Json&) { return std::optional<std::string>(); }},
  };
  auto values = read_struct(value, "ApiRequest", fields);
  if (!values) return support::Result<ApiRequest>::fail(values.error());
  auto& v = values.value();
  return support::Result<ApiRequest>::ok({v[0]->get<std::string>(), std::move(*v[1])});
}

}  // namespace channel
