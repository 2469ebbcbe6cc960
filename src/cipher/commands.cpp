/*
 * Registers the two cipher commands. Each reads two text arguments, runs the cipher and always
 * replies ok with a CryptoResult, so a cipher failure reaches the caller as success false rather
 * than as a failed reply.
 */
#include "cipher/commands.hpp"

#include "cipher/crypto_result.hpp"
#include "cipher/token_cipher.hpp"

namespace cipher {
namespace {

// at throws when the key is absent, and get_ref throws when the value is not a string; the
// returned reference points into args, which outlives the cipher call.
const std::string& text(const nlohmann::ordered_json& args, const char* key) {
  return args.at(key).get_ref<const std::string&>();
}

}  // namespace

// Sealing a token takes microseconds, so the handlers run inline on the worker thread.
std::vector<support::CommandRow> commands() {
  using support::KeyKind;
  return {
      {.name = "encrypt_text",
       .mode = support::CommandMode::Task,
       .keys = {{.name = "key", .kind = KeyKind::Text}, {.name = "plaintext", .kind = KeyKind::Text}},
       .task = [](nlohmann::ordered_json args, support::CommandContext) -> asio::awaitable<support::CommandReply> {
         const auto result = CryptoResult::from(do_encrypt(text(args, "key"), text(args, "plaintext")));
         co_return support::CommandReply::ok(result.to_json());
       }},
      {.name = "decrypt_text",
       .mode = support::CommandMode::Task,
       .keys = {{.name = "key", .kind = KeyKind::Text}, {.name = "ciphertext", .kind = KeyKind::Text}},
       .task = [](nlohmann::ordered_json args, support::CommandContext) -> asio::awaitable<support::CommandReply> {
         const auto result = CryptoResult::from(do_decrypt(text(args, "key"), text(args, "ciphertext")));
         co_return support::CommandReply::ok(result.to_json());
       }},
  };
}

}  // namespace cipher
