// asset_table FOLDER OUTPUT FUNCTION: embeds every file below FOLDER into the C++ source OUTPUT, reachable as
// `const assets::Table& assets::FUNCTION()`.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "asset_files.hpp"
#include "table_model.hpp"
#include "table_source.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: asset_table FOLDER OUTPUT FUNCTION\n");
    return 2;
  }
  try {
    const std::filesystem::path output = argv[2];
    const std::string source =
        asset_table::table_source(asset_table::make_table_model(asset_table::read_asset_files(argv[1])), argv[3]);
    // Written beside the output and renamed over it, so a failed run never leaves half a table.
    std::filesystem::path partial = output;
    partial += ".partial";
    {
      std::ofstream out(partial, std::ios::binary | std::ios::trunc);
      if (!out.write(source.data(), static_cast<std::streamsize>(source.size())) || !out.flush()) {
        std::fprintf(stderr, "asset_table: cannot write %s\n", partial.c_str());
        return 1;
      }
    }
    std::filesystem::rename(partial, output);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "asset_table: %s\n", e.what());
    return 1;
  }
  return 0;
}
