/*
 * Holds a task's state as a kind plus a message. The constructor is private, so every value comes
 * from a named factory, and only the error factory fills the message; every other kind carries an
 * empty one.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace downloads {

// The state of a task; Error carries its message.
class DownloadStatus {
 public:
  enum class Kind { Pending, Downloading, Paused, Completed, Cancelled, Error };

  static DownloadStatus pending() { return DownloadStatus(Kind::Pending); }
  static DownloadStatus downloading() { return DownloadStatus(Kind::Downloading); }
  static DownloadStatus paused() { return DownloadStatus(Kind::Paused); }
  static DownloadStatus completed() { return DownloadStatus(Kind::Completed); }
  static DownloadStatus cancelled() { return DownloadStatus(Kind::Cancelled); }
  static DownloadStatus error(std::string message) { return DownloadStatus(Kind::Error, std::move(message)); }

  Kind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  // Equality compares the message as well as the kind, so error("a") and error("b") are unequal,
  // while two pending() values are always equal.
  bool operator==(const DownloadStatus&) const = default;

  // "Pending", "Downloading", "Paused", "Completed", "Cancelled", or {"Error": message}.
  nlohmann::ordered_json to_json() const;

 private:
  explicit DownloadStatus(Kind kind, std::string message = {}) : kind_(kind), message_(std::move(message)) {}

  Kind kind_;
  std::string message_;
};

}  // namespace downloads
