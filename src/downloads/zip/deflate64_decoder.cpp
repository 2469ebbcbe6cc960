/*
 * Decodes a Deflate64 stream into a window buffer and hands the bytes out through read. read
 * drains the bytes between read_ and pos_, slides the last kHistory bytes to the front once pos_
 * reaches kLimit, and otherwise calls decode, which steps a header / stored / Huffman state
 * machine until the window fills or the stream ends. Bits come through a 64-bit buffer fed from
 * CompressedInput's spans; past the input's end, padding_ counts bits backed by no byte, and
 * reaching them fails as truncated.
 */
#include "downloads/zip/deflate64_decoder.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "downloads/zip/little_endian.hpp"

namespace zip {
namespace {

using Table = HuffmanTable;
using Step = support::Result<bool>;

constexpr unsigned kLiteralRootBits = 10;
constexpr unsigned kDistanceRootBits = 8;
constexpr unsigned kCodeLengthRootBits = 7;
// A dynamic header can declare up to 288 literal codes; 286 is the most accepted, while all 32
// distance codes are usable.
constexpr unsigned kMaxLiteralCodes = 286;
constexpr unsigned kMaxDistanceCodes = 32;

// Symbols 0-287 of the literal/length alphabet; 285 is Deflate64's long length, 286 and 287 are unused.
constexpr std::array<std::uint32_t, 288> make_literal_symbols() {
  // Lengths are base plus extra bits: symbol 265 is base 11 with 1 bit (11-12), and 285 is base 3
  // with 16 bits, covering 3 to 65,538.
  constexpr unsigned base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
  constexpr unsigned extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
  std::array<std::uint32_t, 288> symbols{};
  for (unsigned s = 0; s < 256; ++s) symbols[s] = Table::symbol(Table::kLiteral, s);
  symbols[256] = Table::symbol(Table::kEndOfBlock, 0);
  for (unsigned s = 257; s < 286; ++s) symbols[s] = Table::symbol(extra[s - 257], base[s - 257]);
  symbols[286] = symbols[287] = Table::symbol(Table::kInvalid, 0);
  return symbols;
}

// Distance codes 0-31; 30 and 31 reach back to 65,536 bytes.
constexpr std::array<std::uint32_t, 32> make_distance_symbols() {
  std::array<std::uint32_t, 32> symbols{};
  unsigned base = 1;
  for (unsigned s = 0; s < 32; ++s) {
    // From code 4 the extra bits grow by one every two codes: code 4 is base 5 with 1 bit, 30 is
    // base 32,769 and 31 base 49,153, both with 14 bits.
    unsigned extra = s < 4 ? 0 : s / 2 - 1;
    symbols[s] = Table::symbol(extra, base);
    base += 1u << extra;
  }
  return symbols;
}

constexpr std::array<std::uint32_t, 19> make_code_length_symbols() {
  std::array<std::uint32_t, 19> symbols{};
  for (unsigned s = 0; s < 19; ++s) symbols[s] = Table::symbol(Table::kLiteral, s);
  return symbols;
}

constexpr auto kLiteralSymbols = make_literal_symbols();
constexpr auto kDistanceSymbols = make_distance_symbols();
constexpr auto kCodeLengthSymbols = make_code_length_symbols();
// Order in which the header's 3-bit code-length lengths arrive; lengths not sent stay zero.
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

Step fail(const std::string& reason) { return Step::fail(reason); }

}  // namespace

// The slack past kLimit holds a match begun just below the limit plus the overshoot of the 8-byte
// copy loop in decode_symbols.
Deflate64Decoder::Deflate64Decoder(CompressedInput& input) : input_(input), window_(kLimit + kMaxMatch + kCopySlack) {}

support::Result<std::size_t> Deflate64Decoder::read(std::span<std::uint8_t> out) {
  using Count = support::Result<std::size_t>;
  std::size_t given = 0;
  while (given < out.size()) {
    if (read_ < pos_) {
      std::size_t count = std::min(out.size() - given, pos_ - read_);
      std::memcpy(out.data() + given, window_.data() + read_, count);
      read_ += count;
      given += count;
      continue;
    }
    if (state_ == State::Done) break;
    // Only reached with read_ == pos_, so sliding drops nothing unread; the kept bytes are what
    // later distances may reach.
    if (pos_ >= kLimit) {
      std::memmove(window_.data(), window_.data() + pos_ - kHistory, kHistory);
      pos_ = read_ = kHistory;
    }
    auto step = decode();
    if (!step) return Count::fail(step.error());
  }
  return Count::ok(given);
}

Step Deflate64Decoder::decode() {
  while (pos_ < kLimit && state_ != State::Done) {
    Step step = Step::ok(false);
    switch (state_) {
      case State::BlockHeader: step = read_block_header(); break;
      case State::Stored:
        step = copy_stored();
        // A stored block longer than the room before kLimit is finished over several decode calls.
        if (step && stored_left_ == 0) end_block();
        break;
      case State::Huffman:
        step = decode_symbols();
        if (step && step.value()) end_block();
        break;
      case State::Done: break;
    }
    if (!step) return step;
  }
  return Step::ok(true);
}

bool Deflate64Decoder::refill_slow() {
  // Adds one byte at a time until at least 56 bits are buffered.
  while (count_ < 56) {
    if (next_ == end_) {
      // Every byte of the span is already in the bit buffer, and available refills only after all
      // of it is consumed.
      input_.consume(static_cast<std::size_t>(end_ - span_start_));
      auto bytes = input_.available();
      if (!bytes) {
        read_error_ = bytes.error();
        return false;
      }
      span_start_ = next_ = bytes.value().data();
      end_ = next_ + bytes.value().size();
      if (next_ == end_) {
        // Past the input's end 8 bits are counted without reading a byte and recorded in padding_,
        // so later checks can tell them from data.
        count_ += 8;
        padding_ += 8;
        continue;
      }
    }
    bits_ |= std::uint64_t{*next_++} << count_;
    count_ += 8;
  }
  return true;
}

support::Result<unsigned> Deflate64Decoder::take(unsigned count) {
  using Bits = support::Result<unsigned>;
  if (count_ < count && !refill_slow()) return Bits::fail(read_error_);
  // Bits come out least significant first: take(3) on a buffer ending in binary 101 yields 5.
  auto value = static_cast<unsigned>(bits_ & ((std::uint64_t{1} << count) - 1));
  bits_ >>= count;
  count_ -= count;
  if (overrun()) return Bits::fail(kTruncatedData);
  return Bits::ok(value);
}

Step Deflate64Decoder::read_block_header() {
  auto header = take(3);
  if (!header) return fail(header.error());
  // Bit 0 marks the last block; the next two select stored (0), fixed (1) or dynamic (2), and 3 is
  // refused.
  last_block_ = header.value() & 1;
  switch (header.value() >> 1) {
    case 0: {
      // Bytes enter the buffer whole, so count_ % 8 is what remains of the current byte: with 29
      // bits buffered, 5 are dropped and 3 whole bytes remain.
      unsigned partial = count_ % 8;
      bits_ >>= partial;
      count_ -= partial;
      auto length = take(16);
      if (!length) return fail(length.error());
      auto check = take(16);
      if (!check) return fail(check.error());
      // NLEN must be LEN's one's complement: LEN 0x0005 requires NLEN 0xFFFA.
      if ((length.value() ^ 0xFFFF) != check.value()) return fail("invalid stored block lengths");
      stored_left_ = length.value();
      state_ = State::Stored;
      return Step::ok(true);
    }
    case 1:
      // Built once and reused by later fixed blocks until a dynamic block overwrites literals_ and
      // distances_ and clears the flag.
      if (!fixed_tables_) {
        std::array<std::uint8_t, 288> literal_lengths{};
        std::fill(literal_lengths.begin(), literal_lengths.begin() + 144, 8);
        std::fill(literal_lengths.begin() + 144, literal_lengths.begin() + 256, 9);
        std::fill(literal_lengths.begin() + 256, literal_lengths.begin() + 280, 7);
        std::fill(literal_lengths.begin() + 280, literal_lengths.end(), 8);
        std::array<std::uint8_t, 32> distance_lengths{};
        distance_lengths.fill(5);
        literals_.build(literal_lengths, kLiteralSymbols.data(), kLiteralRootBits);
        distances_.build(distance_lengths, kDistanceSymbols.data(), kDistanceRootBits);
        fixed_tables_ = true;
      }
      state_ = State::Huffman;
      return Step::ok(true);
    case 2: {
      auto tables = read_dynamic_tables();
      if (!tables) return tables;
      fixed_tables_ = false;
      state_ = State::Huffman;
      return Step::ok(true);
    }
    default: return fail("invalid block type");
  }
}

Step Deflate64Decoder::read_dynamic_tables() {
  auto counts = take(14);
  if (!counts) return fail(counts.error());
  // 14 bits split 5, 5 and 4: all set gives 288 literal codes (refused below), 32 distance and 19
  // code-length codes.
  unsigned literal_count = (counts.value() & 0x1F) + 257;
  unsigned distance_count = ((counts.value() >> 5) & 0x1F) + 1;
  unsigned length_code_count = (counts.value() >> 10) + 4;
  if (literal_count > kMaxLiteralCodes) return fail("too many length or distance symbols");

  std::array<std::uint8_t, 19> length_lengths{};
  for (unsigned i = 0; i < length_code_count; ++i) {
    auto length = take(3);
    if (!length) return fail(length.error());
    length_lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(length.value());
  }
  if (!code_lengths_.build(length_lengths, kCodeLengthSymbols.data(), kCodeLengthRootBits))
    return fail("invalid code lengths set");

  std::array<std::uint8_t, kMaxLiteralCodes + kMaxDistanceCodes> lengths{};
  unsigned total = literal_count + distance_count;
  for (unsigned i = 0; i < total;) {
    // The table lookup peeks at bits_, so the longest code must be buffered first.
    if (count_ < HuffmanTable::kMaxCodeLength && !refill_slow()) return fail(read_error_);
    std::uint32_t entry = code_lengths_.decode(bits_);
    if (Table::tag_of(entry) == Table::kInvalid) return fail("invalid code lengths set");
    bits_ >>= Table::length_of(entry);
    count_ -= Table::length_of(entry);
    if (overrun()) return fail(kTruncatedData);
    unsigned symbol = Table::value_of(entry);
    if (symbol < 16) {
      lengths[i++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    // 16 repeats the previous length 3-6 times, 17 writes 3-10 zeros and 18 writes 11-138 zeros; a
    // run may cross from literal into distance lengths, so both share one array.
    std::uint8_t repeated = 0;
    unsigned repeat = 0;
    if (symbol == 16) {
      if (i == 0) return fail("invalid bit length repeat");
      repeated = lengths[i - 1];
      auto extra = take(2);
      if (!extra) return fail(extra.error());
      repeat = 3 + extra.value();
    } else {
      auto extra = take(symbol == 17 ? 3 : 7);
      if (!extra) return fail(extra.error());
      repeat = (symbol == 17 ? 3 : 11) + extra.value();
    }
    // Keeps every write inside literal_count + distance_count.
    if (i + repeat > total) return fail("invalid bit length repeat");
    std::fill_n(lengths.begin() + i, repeat, repeated);
    i += repeat;
  }
  if (lengths[256] == 0) return fail("invalid code -- missing end-of-block");
  if (!literals_.build(std::span(lengths.data(), literal_count), kLiteralSymbols.data(), kLiteralRootBits))
    return fail("invalid literal/lengths set");
  if (!distances_.build(std::span(lengths.data() + literal_count, distance_count), kDistanceSymbols.data(),
                        kDistanceRootBits))
    return fail("invalid distances set");
  return Step::ok(true);
}

Step Deflate64Decoder::copy_stored() {
  std::size_t count = std::min(stored_left_, kLimit - pos_);
  std::uint8_t* out = window_.data() + pos_;
  std::size_t done = 0;
  // Whole bytes already taken into the bit buffer come first.
  while (done < count && count_ >= padding_ + 8) {
    out[done++] = static_cast<std::uint8_t>(bits_);
    bits_ >>= 8;
    count_ -= 8;
  }
  if (done < count) {
    // The bits left here are padding, not data.
    if (count_ != 0) return fail(kTruncatedData);
    bits_ = 0;  // drop the look-ahead copy of the next byte; it is copied below
    while (done < count) {
      if (next_ == end_) {
        input_.consume(static_cast<std::size_t>(end_ - span_start_));
        auto bytes = input_.available();
        if (!bytes) return fail(bytes.error());
        span_start_ = next_ = bytes.value().data();
        end_ = next_ + bytes.value().size();
        if (next_ == end_) return fail(kTruncatedData);
      }
      std::size_t chunk = std::min<std::size_t>(count - done, static_cast<std::size_t>(end_ - next_));
      std::memcpy(out + done, next_, chunk);
      next_ += chunk;
      done += chunk;
    }
  }
  pos_ += count;
  stored_left_ -= count;
  return Step::ok(true);
}

Step Deflate64Decoder::decode_symbols() {
  std::uint8_t* const window = window_.data();
  std::uint8_t* out = window + pos_;
  std::uint8_t* const limit = window + kLimit;
  // The hot state lives in locals: stores through `out` could otherwise alias the members.
  std::uint64_t bits = bits_;
  unsigned count = count_;
  unsigned padding = padding_;
  const std::uint8_t* next = next_;
  const std::uint8_t* end = end_;
  auto save = [&] {
    bits_ = bits;
    count_ = count;
    next_ = next;
    pos_ = static_cast<std::size_t>(out - window);
  };
  auto refill = [&]() -> bool {
    // With 8 readable bytes, one unaligned load, then advance whole bytes to at least 56 bits:
    // from count 10 it advances 6 bytes and count becomes 58.
    if (end - next >= 8) {
      bits |= load_u64(next) << count;
      next += (63 - count) >> 3;
      count |= 56;
      return true;
    }
    // The slow path works on the members, so locals are written back first and reloaded after.
    save();
    bool ok = refill_slow();
    bits = bits_;
    count = count_;
    padding = padding_;
    next = next_;
    end = end_;
    return ok;
  };
  auto stop = [&](const std::string& reason) {
    save();
    return fail(reason);
  };

  while (out < limit) {
    if (!refill()) return stop(read_error_);
    // Decoding from padding bits would invent data.
    if (count < padding) return stop(kTruncatedData);
    std::uint32_t entry = literals_.decode(bits);
    unsigned used = Table::length_of(entry);
    bits >>= used;
    count -= used;
    unsigned tag = Table::tag_of(entry);
    if (tag == Table::kLiteral) {
      *out++ = static_cast<std::uint8_t>(Table::value_of(entry));
      continue;
    }
    if (tag == Table::kEndOfBlock) {
      if (count < padding) return stop(kTruncatedData);
      save();
      return Step::ok(true);
    }
    if (tag == Table::kInvalid) return stop("invalid literal/length code");
    // For length symbols the tag is the extra-bit count: symbol 285 with extra bits 0xFFFF gives 3
    // + 65,535 = 65,538.
    std::size_t length = Table::value_of(entry) + static_cast<std::size_t>(bits & ((1u << tag) - 1));
    bits >>= tag;
    count -= tag;

    // A literal/length code and up to 16 extra bits may have used much of the buffer, so it is
    // refilled before the distance code.
    if (!refill()) return stop(read_error_);
    entry = distances_.decode(bits);
    used = Table::length_of(entry);
    bits >>= used;
    count -= used;
    tag = Table::tag_of(entry);
    if (tag == Table::kInvalid) return stop("invalid distance code");
    std::size_t distance = Table::value_of(entry) + static_cast<std::size_t>(bits & ((1u << tag) - 1));
    bits >>= tag;
    count -= tag;
    if (count < padding) return stop(kTruncatedData);
    if (distance > static_cast<std::size_t>(out - window)) return stop("invalid distance too far back");

    const std::uint8_t* from = out - distance;
    std::uint8_t* const match_end = out + length;
    // Each 8-byte copy reads only bytes written at least 8 earlier and may run up to 7 bytes past
    // match_end into the slack; out is reset after.
    if (distance >= 8) {
      do {
        std::memcpy(out, from, 8);
        out += 8;
        from += 8;
      } while (out < match_end);
    } else if (distance == 1) {
      std::memset(out, *from, length);
    } else {
      // Distances 2-7 overlap the bytes being written, so they are copied forward one at a time.
      for (std::size_t i = 0; i < length; ++i) out[i] = from[i];
    }
    out = match_end;
  }
  // The window reached kLimit mid-block; the block continues in the next decode call.
  save();
  return Step::ok(false);
}

}  // namespace zip
