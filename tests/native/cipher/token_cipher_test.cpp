/*
 * Checks the token cipher end to end through do_encrypt and do_decrypt. Sealed output is base64 of
 * 28 bytes more than the text, and two sealings of the same text differ. The key is the passphrase
 * cut or zero-padded to 32 bytes. Failures are compared as text, which shows the checks run in
 * order: base64, then length, then authentication, then UTF-8.
 */
#include "cipher/token_cipher.hpp"

#include <gtest/gtest.h>

#include "support/base64.hpp"

namespace {

std::string seal(std::string_view passphrase, std::string_view text) {
  auto sealed = cipher::do_encrypt(passphrase, text);
  EXPECT_TRUE(sealed) << sealed.error();
  // A failed seal returns empty text, so the case fails on comparison instead of throwing.
  return sealed ? sealed.value() : std::string();
}

std::string open_or_error(std::string_view passphrase, std::string_view sealed) {
  auto opened = cipher::do_decrypt(passphrase, sealed);
  // The ok: or error: prefix lets one string compare both the outcome and its text.
  return opened ? "ok:" + opened.value() : "error:" + opened.error();
}

TEST(TokenCipher, texts_come_back_byte_for_byte) {
  for (const std::string& text : std::initializer_list<std::string>{"", "a", "access-token-0123456789",
                                                                    "店铺授权码：中文😀🎉", std::string(5000, 'x')}) {
    const std::string sealed = seal("passphrase", text);
    // Sealing adds a fixed 28 bytes after base64 decoding, whatever the text length.
    EXPECT_EQ(support::base64_decode(sealed)->size(), text.size() + 28);
    EXPECT_EQ(open_or_error("passphrase", sealed), "ok:" + text);
  }
}

TEST(TokenCipher, empty_text_seals_to_forty_characters) {
  const std::string sealed = seal("k", "");
  // 28 bytes encode as ceil(28 / 3) = 10 groups of 4 characters, 40 in all; 28 mod 3 = 1 leaves
  // two padding characters.
  EXPECT_EQ(sealed.size(), 40u);
  EXPECT_TRUE(sealed.ends_with("=="));
}

TEST(TokenCipher, every_sealing_draws_a_fresh_nonce) {
  const std::string first = seal("k", "same text");
  const std::string second = seal("k", "same text");
  EXPECT_NE(first, second);
  // The first 16 characters encode the first 12 decoded bytes, so those differ between sealings as
  // well.
  EXPECT_NE(first.substr(0, 16), second.substr(0, 16));
  EXPECT_EQ(open_or_error("k", first), "ok:same text");
  EXPECT_EQ(open_or_error("k", second), "ok:same text");
}

TEST(TokenCipher, key_is_the_passphrase_cut_or_zero_padded_to_32_bytes) {
  const std::string prefix32 = "0123456789abcdef0123456789abcdef";
  const std::string short_pass = "short";
  struct Case {
    std::string sealing, opening;
  };
  // Passphrases that match in their first 32 bytes, after zero padding, open each other's seals;
  // the last case cuts after 31 + 1 bytes.
  for (const Case& c : std::initializer_list<Case>{
           {prefix32 + "X", prefix32},
           {prefix32, prefix32 + "anything beyond"},
           {short_pass, short_pass + std::string(32 - short_pass.size(), '\0')},
           {"", std::string(32, '\0')},
           // A cut inside a multi-byte character keeps the bytes as they are.
           {std::string(31, 'p') + "中", std::string(31, 'p') + "\xe4"},
       }) {
    EXPECT_EQ(open_or_error(c.opening, seal(c.sealing, "token")), "ok:token") << c.sealing.size();
  }
}

TEST(TokenCipher, other_passphrase_or_altered_bytes_fail_authentication) {
  const std::string sealed = seal("right", "token value");
  EXPECT_EQ(open_or_error("wrong", sealed), "error:解密失败: authentication failed");

  const std::string bytes = *support::base64_decode(sealed);
  // Flipping the low bit of each decoded byte in turn must fail authentication, so no byte of the
  // sealed form goes unchecked.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::string altered = bytes;
    altered[i] = char(altered[i] ^ 0x01);
    EXPECT_EQ(open_or_error("right", support::base64_encode(altered)), "error:解密失败: authentication failed") << i;
  }
}

TEST(TokenCipher, checks_run_in_order_base64_then_length_then_authentication) {
  const std::string sealed = seal("k", "");
  struct Case {
    std::string text, outcome;
  };
  // 38 characters is not a multiple of 4, so the length fault is reported before any other.
  for (const Case& c : std::initializer_list<Case>{
           {sealed.substr(0, 38), "error:Invalid input length."},
           {sealed.substr(0, 20) + "\n" + sealed.substr(20), "error:Invalid symbol 10, offset 20."},
           {"", "error:无效的密文：数据太短"},
           {support::base64_encode("6bytes"), "error:无效的密文：数据太短"},
           {support::base64_encode(std::string(11, 'n')), "error:无效的密文：数据太短"},
       }) {
    EXPECT_EQ(open_or_error("k", c.text), c.outcome) << c.text;
  }
  // 12 through 27 decoded bytes pass the length check that refuses 0, 6 and 11, so they reach
  // authentication and fail there; 27 is one short of an empty seal.
  for (std::size_t size = 12; size <= 27; ++size) {
    EXPECT_EQ(open_or_error("k", support::base64_encode(std::string(size, 'n'))),
              "error:解密失败: authentication failed")
        << size;
  }
}

TEST(TokenCipher, opened_bytes_that_are_not_utf8_are_refused) {
  // The seal round-trips any bytes, and the opened result is checked as UTF-8 only after
  // authentication, so 0xff is reported at index 2.
  EXPECT_EQ(open_or_error("k", seal("k", "ok\xff")), "error:invalid utf-8 sequence from index 2");
}

}  // namespace
