/*
 * Seals and opens text with AES-256-GCM under a key made straight from the passphrase bytes,
 * carrying the result as Base64. Failures become Results, with OpenSSL's queued reason where there
 * is one. Opening decodes, checks sizes, verifies the tag and then requires UTF-8.
 */
#include "cipher/token_cipher.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

#include "cipher/decode_faults.hpp"
#include "support/base64.hpp"
#include "support/utf8.hpp"

namespace cipher {
namespace {

constexpr std::size_t key_size = 32;
constexpr std::size_t nonce_size = 12;
constexpr std::size_t tag_size = 16;

// The stored format: the passphrase's bytes, zero-padded or cut to 32. No derivation.
class Key {
 public:
  // Copies at most 32 bytes and leaves the rest zero, so any two passphrases that agree in their
  // first 32 bytes seal and open alike.
  explicit Key(std::string_view passphrase) {
    std::copy_n(passphrase.begin(), std::min(passphrase.size(), key_size), bytes_.begin());
  }
  // Wiped on destruction and not copyable, so the key bytes live only in this one array.
  ~Key() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  const unsigned char* data() const { return bytes_.data(); }

 private:
  std::array<unsigned char, key_size> bytes_{};
};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext new_context() { return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

// The reason OpenSSL left in this thread's error queue.
std::string openssl_reason() {
  // Takes the oldest queued code and clears the rest, so one failure never leaks into the next
  // call's message.
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "cipher operation failed";
  std::array<char, 256> text{};
  ERR_error_string_n(code, text.data(), text.size());
  return text.data();
}

unsigned char* bytes_of(std::string& s, std::size_t offset = 0) {
  return reinterpret_cast<unsigned char*>(s.data()) + offset;
}

const unsigned char* bytes_of(std::string_view s, std::size_t offset = 0) {
  return reinterpret_cast<const unsigned char*>(s.data()) + offset;
}

}  // namespace

support::Result<std::string> do_encrypt(std::string_view passphrase, std::string_view plaintext) {
  const auto refused = [](const std::string& reason) {
    return support::Result<std::string>::fail("加密失败: " + reason);
  };
  // Stale errors from earlier calls on this thread are dropped first, so a reason reported later
  // belongs to this call.
  ERR_clear_error();
  // OpenSSL takes lengths as int, and the whole sealed buffer, plaintext plus 28 bytes, must fit
  // in one.
  if (plaintext.size() > std::size_t(INT_MAX) - nonce_size - tag_size) return refused("plaintext too long");
  const Key key(passphrase);
  // Nonce at 0, ciphertext at 12, tag at 12 plus the plaintext size: a 5-byte plaintext gives 33
  // bytes, which Base64 turns into 44 characters.
  std::string sealed(nonce_size + plaintext.size() + tag_size, '\0');
  if (RAND_bytes(bytes_of(sealed), int(nonce_size)) != 1) return refused(openssl_reason());

  auto ctx = new_context();
  int written = 0;
  int finished = 0;
  // The nonce is read back from the front of sealed as the IV; GCM output matches its input
  // length, so the tag lands right after the ciphertext.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce_size), nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), bytes_of(sealed)) != 1 ||
      EVP_EncryptUpdate(ctx.get(), bytes_of(sealed, nonce_size), &written, bytes_of(plaintext),
                        int(plaintext.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), bytes_of(sealed, nonce_size + std::size_t(written)), &finished) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(tag_size),
                          bytes_of(sealed, nonce_size + plaintext.size())) != 1) {
    return refused(openssl_reason());
  }
  return support::Result<std::string>::ok(support::base64_encode(sealed));
}

support::Result<std::string> do_decrypt(std::string_view passphrase, std::string_view sealed_text) {
  using Outcome = support::Result<std::string>;
  const auto decoded = support::base64_decode(sealed_text);
  if (!decoded) return Outcome::fail(describe_base64_fault(sealed_text));
  const std::string_view sealed = *decoded;
  // Under 12 bytes gets its own message, while 12 to 27 bytes, too short for a tag, is reported as
  // an authentication failure like any other.
  if (sealed.size() < nonce_size) return Outcome::fail("无效的密文：数据太短");

  // Every verification failure reads the same, so a caller learns nothing about which check failed.
  const Outcome not_authentic = Outcome::fail("解密失败: authentication failed");
  if (sealed.size() < nonce_size + tag_size || sealed.size() > std::size_t(INT_MAX)) return not_authentic;
  const Key key(passphrase);
  const std::size_t text_size = sealed.size() - nonce_size - tag_size;
  std::string opened(text_size, '\0');
  std::array<unsigned char, tag_size> tag{};
  // For 33 sealed bytes text_size is 5 and the tag is copied from offset 17, so it can be handed
  // to OpenSSL before the final check.
  std::copy_n(bytes_of(sealed, nonce_size + text_size), tag_size, tag.begin());

  auto ctx = new_context();
  int written = 0;
  int finished = 0;
  ERR_clear_error();
  const bool authentic =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce_size), nullptr) == 1 &&
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), bytes_of(sealed)) == 1 &&
      EVP_DecryptUpdate(ctx.get(), bytes_of(opened), &written, bytes_of(sealed, nonce_size), int(text_size)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(tag_size), tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), bytes_of(opened, std::size_t(written)), &finished) == 1;
  ERR_clear_error();
  if (!authentic) {
    // The tag is checked only in DecryptFinal, so opened may hold output that failed the check; it
    // is wiped before being dropped.
    OPENSSL_cleanse(opened.data(), opened.size());
    return not_authentic;
  }
  // Authentic output that is not UTF-8 is refused with the index of its first bad sequence.
  if (!support::is_valid_utf8(opened)) return Outcome::fail(describe_utf8_fault(opened));
  return Outcome::ok(std::move(opened));
}

}  // namespace cipher
