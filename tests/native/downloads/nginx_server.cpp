/*
 * Starts a private nginx for download tests. A temporary prefix holds the config, error log, body
 * temp folder and served root, with a /slow/ location limited to the given rate. The constructor
 * writes the config for a probed loopback port, spawns nginx in the foreground and polls until the
 * port accepts or the process exits; up to five ports are tried. The destructor terminates and
 * reaps the process and removes the prefix.
 */
#include "nginx_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "loopback_port.hpp"

extern char** environ;

namespace {

// Free now; nginx binds it a moment later.
int free_port() { return LoopbackPort().port(); }

// A successful connect is the readiness signal; a refused or failed connect returns false and the
// poll goes on.
bool accepts_connections(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

NginxServer::NginxServer(const std::string& slow_rate) : slow_rate_(slow_rate) {
  std::string pattern = "/tmp/quillora-nginx-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so the string's own buffer is passed.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  prefix_ = pattern;
  std::filesystem::create_directories(root() / "slow");
  std::filesystem::create_directories(prefix_ / "body");
  // The port is probed, not bound by nginx itself: another process may take it first, so try again.
  for (int attempt = 0; attempt < 5; ++attempt)
    if (start(free_port())) return;
  throw std::runtime_error("nginx did not start; see " + (prefix_ / "error.log").string());
}

bool NginxServer::start(int port) {
  const std::string prefix = prefix_.string();
  // daemon off and master_process off keep nginx as this spawned child, so pid_ is the serving
  // process itself; the pid, log and temp paths all sit under the prefix.
  std::ofstream(prefix_ / "nginx.conf") << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                                        << "pid " << prefix << "/nginx.pid;\n"
                                        << "error_log " << prefix << "/error.log warn;\n"
                                        << "events { worker_connections 256; }\n"
                                        << "http {\n  access_log off;\n  sendfile on;\n"
                                        << "  default_type application/octet-stream;\n"
                                        << "  client_body_temp_path " << prefix << "/body;\n"
                                        << "  server {\n    listen 127.0.0.1:" << port << ";\n"
                                        << "    root " << root().string() << ";\n"
                                        << "    location /slow/ { limit_rate " << slow_rate_ << "; }\n  }\n}\n";
  const std::string conf = (prefix_ / "nginx.conf").string();
  const std::string error_log = (prefix_ / "error.log").string();
  std::vector<std::string> args{"nginx", "-e", error_log, "-c", conf, "-p", prefix};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // posix_spawnp searches PATH for nginx; failing to spawn throws at once instead of trying
  // another port.
  if (posix_spawnp(&pid_, "nginx", nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("nginx missing");

  // Polls every 20 ms for up to 5 s; on timeout the child is killed and reaped before reporting
  // failure.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < give_up) {
    int status = 0;
    // A child that has already exited is reaped and reported as a failed attempt, so the
    // constructor tries another port.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    if (accepts_connections(port)) {
      port_ = port;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return false;
}

NginxServer::~NginxServer() {
  // pid_ is -1 after a failed start, so only a running child is signalled and waited for.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  // Errors are ignored so removing the prefix cannot throw from the destructor.
  std::filesystem::remove_all(prefix_, ignored);
}

std::string NginxServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}
