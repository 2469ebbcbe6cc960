#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

// nginx in the foreground on 127.0.0.1, serving the files under root(); `/slow/` is rate limited.
class NginxServer {
 public:
  explicit NginxServer(const std::string& slow_rate = "64k");
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  std::filesystem::path root() const { return prefix_ / "www"; }
  std::string url(const std::string& path) const;

 private:
  bool start(int port);

  std::filesystem::path prefix_;
  std::string slow_rate_;
  int port_ = 0;
  pid_t pid_ = -1;
};
