#include "downloads/zip/overlapping_entries.hpp"

#include <algorithm>
#include <cstdint>

#include "downloads/zip/little_endian.hpp"

namespace zip {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::size_t kLocalHeaderSize = 30;

struct Span {
  std::uint64_t begin;
  std::uint64_t end;
  std::size_t entry;
};

// From the local header to the end of the data, as the local header places the data.
bool span_of(ByteSource& source, const ZipEntry& entry, std::size_t index, Span& span) {
  std::uint8_t header[kLocalHeaderSize];
  auto got = source.read_at(entry.local_header_offset, header, sizeof header);
  if (!got || got.value() != sizeof header || load_u32(header) != kLocalSignature) return false;
  const std::uint64_t data =
      entry.local_header_offset + kLocalHeaderSize + load_u16(header + 26) + load_u16(header + 28);
  if (data > source.size() || entry.compressed_size > source.size() - data) return false;
  span = Span{entry.local_header_offset, data + entry.compressed_size, index};
  return true;
}

}  // namespace

std::vector<bool> overlapping_entries(ByteSource& source, const std::vector<ZipEntry>& entries) {
  std::vector<Span> spans;
  spans.reserve(entries.size());
  for (std::size_t index = 0; index < entries.size(); ++index) {
    Span span{};
    if (span_of(source, entries[index], index, span)) spans.push_back(span);
  }
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });

  // Sweeping by start, a span overlaps when it starts before the furthest end so far; the span
  // that reaches furthest overlaps it too. Every span holds at least its header, so none is empty.
  std::vector<bool> overlapping(entries.size(), false);
  const Span* furthest = nullptr;
  for (const Span& span : spans) {
    if (furthest && span.begin < furthest->end) {
      overlapping[span.entry] = true;
      overlapping[furthest->entry] = true;
    }
    if (!furthest || span.end > furthest->end) furthest = &span;
  }
  return overlapping;
}

}  // namespace zip
