#include "fuzz_one_input.hpp"

#include <span>
#include <vector>

#include "downloads/zip/decoder_factory.hpp"
#include "downloads/zip/memory_source.hpp"
#include "downloads/zip/zip_archive.hpp"

namespace ziptest {
namespace {

constexpr std::size_t kOutputBudget = 4 << 20;
constexpr std::size_t kMaxEntries = 64;
constexpr std::uint16_t kMethods[] = {0, 8, 9, 12, 14, 93};

template <class Reader>
void drain(Reader& reader, std::size_t& budget) {
  std::vector<std::uint8_t> buffer(64 * 1024);
  while (budget > 0) {
    auto got = reader.read(std::span(buffer.data(), std::min(buffer.size(), budget)));
    if (!got || got.value() == 0) return;
    budget -= got.value();
  }
}

void read_archive(std::span<const std::uint8_t> bytes) {
  auto archive = zip::ZipArchive::open(std::make_unique<zip::MemorySource>(bytes));
  if (!archive) return;
  std::size_t budget = kOutputBudget;
  for (std::size_t i = 0; i < std::min(archive.value().size(), kMaxEntries); ++i) {
    auto entry = archive.value().open_entry(i);
    if (entry) drain(*entry.value(), budget);
  }
}

void decode(std::uint16_t method, std::span<const std::uint8_t> bytes) {
  zip::MemorySource source(bytes);
  zip::CompressedInput input(source, 0, bytes.size());
  zip::ZipEntry entry;
  entry.method = method;
  entry.compressed_size = bytes.size();
  entry.uncompressed_size = kOutputBudget;
  auto decoder = zip::make_decoder(entry, input);
  if (!decoder) return;
  std::size_t budget = kOutputBudget;
  drain(*decoder.value(), budget);
}

}  // namespace

void fuzz_one_input(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  std::span<const std::uint8_t> rest(data + 1, size - 1);
  unsigned target = data[0] % (1 + std::size(kMethods));
  if (target == 0) read_archive(rest);
  else decode(kMethods[target - 1], rest);
}

}  // namespace ziptest
