/*
 * Serializes a status for the front end: the five plain kinds become their name as a JSON string,
 * and Error becomes a one-key object holding its message.
 */
#include "downloads/download_status.hpp"

namespace downloads {

nlohmann::ordered_json DownloadStatus::to_json() const {
  switch (kind_) {
    case Kind::Pending: return "Pending";
    case Kind::Downloading: return "Downloading";
    case Kind::Paused: return "Paused";
    case Kind::Completed: return "Completed";
    case Kind::Cancelled: return "Cancelled";
    case Kind::Error: break;
  }
  nlohmann::ordered_json error = nlohmann::ordered_json::object();
  error["Error"] = message_;
  return error;
}

}  // namespace downloads
