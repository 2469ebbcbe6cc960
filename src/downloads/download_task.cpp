/*
 * Changes and serializes a download task. Status changes go through set_status so that completion
 * also stamps the end time, and to_json builds the front end's object, writing absent optional
 * texts and a non-finite progress as JSON null.
 */
#include "downloads/download_task.hpp"

#include <cmath>

#include "support/rfc3339.hpp"

namespace downloads {
namespace {

nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

void DownloadTask::set_status(DownloadStatus next) {
  // Completion overrides whatever progress was last reported, so a finished task shows 100 however
  // many bytes were counted.
  if (next.kind() == DownloadStatus::Kind::Completed) {
    end_time = support::rfc3339_local_now();
    progress = 100;
  }
  status = std::move(next);
}

nlohmann::ordered_json DownloadTask::to_json() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["id"] = id;
  json["url"] = url;
  json["file_path"] = file_path;
  json["file_name"] = file_name;
  json["total_bytes"] = total_bytes;
  json["final_file_name_actual"] = final_file_name_actual;
  json["downloaded_bytes"] = downloaded_bytes;
  json["speed"] = speed;
  // NaN and the infinities have no JSON number form, so such a progress is sent as null rather
  // than as a number.
  json["progress"] = std::isfinite(progress) ? nlohmann::ordered_json(progress) : nlohmann::ordered_json(nullptr);
  json["status"] = status.to_json();
  json["start_time"] = optional_text(start_time);
  json["end_time"] = optional_text(end_time);
  json["error_message"] = optional_text(error_message);
  json["supports_resume"] = supports_resume;
  json["content_type"] = optional_text(content_type);
  json["userinfo"] = userinfo;
  return json;
}

}  // namespace downloads
