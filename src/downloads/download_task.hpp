#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "downloads/download_status.hpp"

namespace downloads {

// One download as the front end sees it.
struct DownloadTask {
  std::string id;
  std::string url;
  std::string file_path;
  std::string file_name;
  uint64_t total_bytes = 0;
  std::string final_file_name_actual;
  uint64_t downloaded_bytes = 0;
  uint64_t speed = 0;
  double progress = 0;
  DownloadStatus status = DownloadStatus::pending();
  std::optional<std::string> start_time;
  std::optional<std::string> end_time;
  std::optional<std::string> error_message;
  bool supports_resume = false;
  std::optional<std::string> content_type;
  nlohmann::ordered_json userinfo;

  // Sets the status; Completed also stamps `end_time` and sets `progress` to 100.
  void set_status(DownloadStatus next);

  // The sixteen keys, always all present, in the order above.
  nlohmann::ordered_json to_json() const;
};

}  // namespace downloads
