/*
 * Builds the table rows for three long-running commands, each a Task whose handler pulls its
 * arguments out of the JSON object, captures copies of them in a lambda, hands that lambda to
 * support::offload and awaits the result. Each handler passes the resulting Result<std::string>
 * through reply_to, so a failure's message becomes a failed reply and a success's string becomes
 * the JSON payload. Only download_and_extract uses the context, fetching the DownloadManager from
 * ctx.state before the work starts.
 */
#include "downloads/zip/commands.hpp"

#include "downloads/download_manager.hpp"
#include "downloads/zip/download_and_extract.hpp"
#include "downloads/zip/extract_all_zips_in_folder.hpp"
#include "downloads/zip/extract_zip_file.hpp"
#include "support/runtime.hpp"

namespace zip {
namespace {

using support::CommandContext;
using support::CommandReply;
using support::KeyKind;
using Json = nlohmann::ordered_json;

// A failure becomes a failed reply carrying the error text; a success has its string moved into a
// JSON string value.
CommandReply reply_to(support::Result<std::string> outcome) {
  if (!outcome) return CommandReply::fail(outcome.error());
  return CommandReply::ok(Json(std::move(outcome.value())));
}

// Both use at() and get<>, which throw instead of defaulting when a key is absent or holds another
// type, so every key a row declares is expected to be present by the time a handler runs.
std::string text(const Json& args, const char* key) { return args.at(key).get<std::string>(); }
bool flag(const Json& args, const char* key) { return args.at(key).get<bool>(); }

}  // namespace

// Extraction and downloads block on the file system and the network, so each runs on a thread of
// its own and the worker thread stays free. g++ 12 destroys temporaries of a co_await expression
// twice, so the work and its awaitable are named locals.
std::vector<support::CommandRow> commands() {
  return {
      {.name = "extract_zip_file",
       .mode = support::CommandMode::Task,
       .keys = {{.name = "zipPath", .kind = KeyKind::Text},
                {.name = "extractTo", .kind = KeyKind::Text},
                {.name = "overwrite", .kind = KeyKind::OptionalBool, .default_value = false},
                {.name = "createSubdir", .kind = KeyKind::OptionalBool, .default_value = true}},
       .task = [](Json args, [[maybe_unused]] CommandContext ctx) -> asio::awaitable<CommandReply> {
         // The copies let the lambda below own every value it needs, so the offloaded thread never
         // reads args itself.
         std::string zip_path = text(args, "zipPath");
         std::string extract_to = text(args, "extractTo");
         bool overwrite = flag(args, "overwrite");
         bool create_subdir = flag(args, "createSubdir");
         // The arguments are passed to extract_zip_file in the callee's order: path, destination,
         // overwrite, then subdirectory.
         auto work = [zip_path, extract_to, overwrite, create_subdir] {
           return extract_zip_file(zip_path, extract_to, overwrite, create_subdir);
         };
         auto pending = support::offload(std::move(work));
         auto outcome = co_await std::move(pending);
         co_return reply_to(std::move(outcome));
       }},
      {.name = "download_and_extract",
       .mode = support::CommandMode::Task,
       .keys = {{.name = "url", .kind = KeyKind::Text},
                {.name = "downloadDir", .kind = KeyKind::Text},
                {.name = "extractTo", .kind = KeyKind::Text},
                {.name = "deleteZipAfterExtract", .kind = KeyKind::OptionalBool, .default_value = true},
                {.name = "overwriteFiles", .kind = KeyKind::OptionalBool, .default_value = false}},
       // The download manager is looked up, not passed by the caller: the name must be one no task holds.
       .task = [](Json args, CommandContext ctx) -> asio::awaitable<CommandReply> {
         // The lookup runs before offloading, on the coroutine's thread; only the resulting handle
         // is carried into the work.
         const auto tasks = ctx.state.get<downloads::DownloadManager>();
         std::string url = text(args, "url");
         std::string download_dir = text(args, "downloadDir");
         std::string extract_to = text(args, "extractTo");
         bool remove = flag(args, "deleteZipAfterExtract");
         bool overwrite = flag(args, "overwriteFiles");
         // tasks is captured by value with the other arguments and is dereferenced only when the
         // work runs, handing the manager to download_and_extract by reference.
         auto work = [url, download_dir, extract_to, remove, overwrite, tasks] {
           return download_and_extract(url, download_dir, extract_to, remove, overwrite, *tasks);
         };
         auto pending = support::offload(std::move(work));
         auto outcome = co_await std::move(pending);
         co_return reply_to(std::move(outcome));
       }},
      {.name = "extract_all_zips_in_folder",
       .mode = support::CommandMode::Task,
       .keys = {{.name = "folderPath", .kind = KeyKind::Text},
                {.name = "extractTo", .kind = KeyKind::Text},
                {.name = "recursive", .kind = KeyKind::OptionalBool, .default_value = false},
                {.name = "deleteAfterExtract", .kind = KeyKind::OptionalBool, .default_value = false}},
       .task = [](Json args, [[maybe_unused]] CommandContext ctx) -> asio::awaitable<CommandReply> {
         std::string folder = text(args, "folderPath");
         std::string extract_to = text(args, "extractTo");
         bool recursive = flag(args, "recursive");
         bool remove = flag(args, "deleteAfterExtract");
         auto work = [folder, extract_to, recursive, remove] {
           return extract_all_zips_in_folder(folder, extract_to, recursive, remove);
         };
         auto pending = support::offload(std::move(work));
         auto outcome = co_await std::move(pending);
         co_return reply_to(std::move(outcome));
       }},
  };
}

}  // namespace zip
