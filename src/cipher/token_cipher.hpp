#pragma once

#include <string>
#include <string_view>

#include "support/result.hpp"

namespace cipher {

// Seals the text under the passphrase: Base64 of nonce (12) + AES-256-GCM ciphertext + tag (16).
support::Result<std::string> do_encrypt(std::string_view passphrase, std::string_view plaintext);

// Opens a text sealed by `do_encrypt` under the same passphrase.
support::Result<std::string> do_decrypt(std::string_view passphrase, std::string_view sealed_text);

}  // namespace cipher
