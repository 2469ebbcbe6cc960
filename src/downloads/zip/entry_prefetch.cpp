#include "downloads/zip/entry_prefetch.hpp"

#include <algorithm>
#include <thread>

#include "downloads/zip/compressed_input.hpp"
#include "downloads/zip/decoder_factory.hpp"
#include "support/blocking_pool.hpp"

namespace zip {
namespace {

constexpr std::uint16_t kBzip2 = 12;
constexpr std::uint16_t kLzma = 14;
// Entries up to this size are held whole while decoded ahead: a few MiB for all of them together.
constexpr std::uint64_t kLargestAhead = 1 << 20;

class PrefetchedDecoder : public ChunkDecoder {
 public:
  explicit PrefetchedDecoder(std::shared_future<EntryPrefetch::Decoded> decoded) : decoded_(std::move(decoded)) {}

  support::Result<std::span<const std::uint8_t>> next(std::span<std::uint8_t>) override {
    using Bytes = support::Result<std::span<const std::uint8_t>>;
    const auto& decoded = decoded_.get();
    if (!handed_out_) {
      handed_out_ = true;
      if (!decoded.bytes.empty()) return Bytes::ok(std::span<const std::uint8_t>(decoded.bytes));
    }
    if (!decoded.error.empty()) return Bytes::fail(decoded.error);
    return Bytes::ok({});
  }

 private:
  std::shared_future<EntryPrefetch::Decoded> decoded_;
  bool handed_out_ = false;
};

}  // namespace

EntryPrefetch::EntryPrefetch(std::shared_ptr<ByteSource> source)
    : source_(std::move(source)), depth_(std::max(2u, std::thread::hardware_concurrency())) {}

bool EntryPrefetch::suits(const ZipEntry& entry) {
  return (entry.method == kBzip2 || entry.method == kLzma) && (entry.flags & ZipEntry::kEncrypted) == 0 &&
         entry.compressed_size <= kLargestAhead && entry.uncompressed_size <= kLargestAhead;
}

void EntryPrefetch::start(std::size_t index, const ZipEntry& entry, std::uint64_t data_offset) {
  ++*running_;
  std::packaged_task<Decoded()> decode([source = source_, running = running_, entry, data_offset] {
    struct Ended {
      std::atomic<std::size_t>& running;
      ~Ended() { --running; }
    } ended{*running};
    Decoded decoded;
    CompressedInput input(*source, data_offset, entry.compressed_size);
    auto decoder = make_decoder(entry, input);
    if (!decoder) {
      decoded.error = decoder.error();
      return decoded;
    }
    // One byte past the recorded size is enough for the entry's own check to refuse it; the rest is
    // still decoded, without being kept, so that damage further on is reported as damage.
    decoded.bytes.resize(static_cast<std::size_t>(entry.uncompressed_size) + 1);
    std::vector<std::uint8_t> discard;
    std::size_t produced = 0;
    for (;;) {
      std::span<std::uint8_t> into = std::span(decoded.bytes).subspan(produced);
      if (into.empty()) {
        discard.resize(64 * 1024);
        into = discard;
      }
      auto got = decoder.value()->read(into);
      if (!got) {
        decoded.error = got.error();
        produced = 0;  // damaged data: nothing of it is handed out
        break;
      }
      if (got.value() == 0) break;
      if (into.data() != discard.data()) produced += got.value();
    }
    decoded.bytes.resize(produced);
    return decoded;
  });
  decodes_.emplace(index, decode.get_future().share());
  support::BlockingPool::shared().run(std::packaged_task<void()>([decode = std::move(decode)]() mutable { decode(); }));
}

std::unique_ptr<Decoder> EntryPrefetch::take(std::size_t index) {
  auto found = decodes_.find(index);
  if (found == decodes_.end()) return nullptr;
  auto decoder = std::make_unique<PrefetchedDecoder>(std::move(found->second));
  decodes_.erase(found);
  return decoder;
}

}  // namespace zip
