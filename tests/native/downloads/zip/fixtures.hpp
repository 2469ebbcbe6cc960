#pragma once

#include <filesystem>
#include <string>

#include "kit/temp_dir.hpp"

namespace ziptest {

using testkit::TempDir;

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& data);

// Runs a shell command line; its exit status.
int run(const std::string& command);

// Archives made once per test run by python3's zipfile (stored, deflate, bzip2, lzma) and 7zz
// (deflate64), each holding "data.bin" (fixture_content()), "empty.txt" and "folder/".
const TempDir& tool_fixtures();
const std::string& fixture_content();

}  // namespace ziptest
