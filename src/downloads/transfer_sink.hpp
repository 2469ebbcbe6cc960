#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "downloads/response_head.hpp"

namespace downloads {

// Receives one answer as it arrives. A returned text ends the transfer with that text as its reason.
class TransferSink {
 public:
  virtual ~TransferSink() = default;
  virtual std::optional<std::string> on_head(const ResponseHead& head) = 0;
  virtual std::optional<std::string> on_body(std::string_view chunk) = 0;
  // Polled while the transfer runs, also while nothing arrives.
  virtual bool stop_requested() const = 0;
};

}  // namespace downloads
