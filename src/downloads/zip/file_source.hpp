#pragma once

#include <memory>
#include <string>

#include "downloads/zip/byte_source.hpp"

namespace zip {

// An archive file opened for reading; closed when the source goes.
class FileSource : public ByteSource {
 public:
  // The error is the system's text.
  static support::Result<std::unique_ptr<FileSource>> open(const std::string& path);

  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::uint64_t size() const override { return size_; }
  support::Result<std::size_t> read_at(std::uint64_t offset, void* buffer, std::size_t length) override;

 private:
  FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

  int fd_;
  std::uint64_t size_;
};

}  // namespace zip
