/*
 * Reads a TcpConfig from JSON through the shared record reader, then copies each accepted value
 * into its member by field position.
 */
#include "channel/tcp_config.hpp"

#include "channel/json_reading.hpp"

namespace channel {

support::Result<TcpConfig> TcpConfig::read(const nlohmann::ordered_json& value) {
  using namespace json_reading;
  static const std::vector<Field> fields = {
      {"host", true, check_string},           {"port", true, check_u16},
      {"request_data", false, check_string},  {"read_timeout", false, check_u64},
      {"connection_id", false, check_string},
  };
  auto values = read_struct(value, "TcpConfig", fields);
  if (!values) return support::Result<TcpConfig>::fail(values.error());
  auto& v = values.value();
  TcpConfig config;
  config.host = v[0]->get<std::string>();
  // The u16 check has passed, so the number is present, not negative and at most 65535; the cast
  // loses nothing.
  config.port = static_cast<std::uint16_t>(*as_unsigned(*v[1]));
  if (v[2]) config.request_data = v[2]->get<std::string>();
  if (v[3]) config.read_timeout = *as_unsigned(*v[3]);
  if (v[4]) config.connection_id = v[4]->get<std::string>();
  return support::Result<TcpConfig>::ok(std::move(config));
}

}  // namespace channel
