/*
 * Drains every entry of a ZIP archive into EntryOutcome records, from bytes in memory or from a
 * file. Only failure to open the archive fails the whole call; an entry that cannot be opened or
 * read gets its error recorded, and the loop moves on to the next one.
 */
#include "read_all.hpp"

#include "downloads/zip/file_source.hpp"
#include "downloads/zip/memory_source.hpp"

namespace ziptest {

support::Result<std::vector<EntryOutcome>> read_all(std::unique_ptr<zip::ByteSource> source) {
  using Outcomes = support::Result<std::vector<EntryOutcome>>;
  auto archive = zip::ZipArchive::open(std::move(source));
  if (!archive) return Outcomes::fail(archive.error());
  std::vector<EntryOutcome> outcomes;
  // The size is not a power of two, so read boundaries fall at uneven offsets within each entry's
  // stream.
  std::vector<std::uint8_t> buffer(100 * 1024 + 7);
  for (std::size_t i = 0; i < archive.value().size(); ++i) {
    EntryOutcome outcome;
    auto entry = archive.value().open_entry(i);
    // An entry that fails to open keeps an empty name and content.
    if (!entry) {
      outcome.error = entry.error();
      outcomes.push_back(outcome);
      continue;
    }
    outcome.name = entry.value()->name();
    outcome.directory = entry.value()->is_directory();
    while (true) {
      auto got = entry.value()->read(buffer);
      if (!got) {
        outcome.error = got.error();
        break;
      }
      if (got.value() == 0) break;
      outcome.content.append(reinterpret_cast<const char*>(buffer.data()), got.value());
    }
    outcomes.push_back(outcome);
  }
  return Outcomes::ok(outcomes);
}

support::Result<std::vector<EntryOutcome>> read_all_bytes(const std::string& archive) {
  // The span borrows the caller's string, which outlives the source because reading ends before
  // this call returns.
  auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size());
  return read_all(std::make_unique<zip::MemorySource>(bytes));
}

support::Result<std::vector<EntryOutcome>> read_all_file(const std::string& path) {
  auto source = zip::FileSource::open(path);
  if (!source) return support::Result<std::vector<EntryOutcome>>::fail(source.error());
  return read_all(std::move(source.value()));
}

}  // namespace ziptest
