#pragma once

#include <cstddef>
#include <cstdint>

namespace ziptest {

// One fuzz input: the first byte picks the target, the rest is its data. 0xFF builds an archive
// whose central records point where the data says, overlapping or not, and reads it; otherwise
// the byte modulo 7 picks: 0 reads the data as an archive and every entry in it, the others feed
// it to one decoder as an entry's compressed bytes. Output is bounded, so a small input that inflates
// hugely stays quick. Entries that share bytes and still open abort.
void fuzz_one_input(const std::uint8_t* data, std::size_t size);

}  // namespace ziptest
