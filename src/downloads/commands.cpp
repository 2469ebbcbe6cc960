/*
 * Binds the download commands to the DownloadManager found in the command context's state. Each
 * handler takes its arguments out of the JSON into locals, awaits the manager, and turns the
 * outcome into a reply: null for the task operations, the new id for an add, the task list for a
 * listing, or the error text on failure.
 */
#include "downloads/commands.hpp"

#include "downloads/download_manager.hpp"

namespace downloads {
namespace {

using support::CommandContext;
using support::CommandReply;
using support::KeyKind;
using Json = nlohmann::ordered_json;

// A successful Done carries nothing worth sending, so it replies null; a failure replies with its
// message.
CommandReply null_or_error(const Done& outcome) {
  return outcome ? CommandReply::ok(nullptr) : CommandReply::fail(outcome.error());
}

// The returned shared pointer is held by each handler across its co_await, keeping the manager
// alive until the reply.
std::shared_ptr<DownloadManager> manager(CommandContext ctx) { return ctx.state.get<DownloadManager>(); }

// Arguments are taken into locals before each co_await: GCC 12 mishandles temporaries living across one.
asio::awaitable<CommandReply> add_download_task(Json args, CommandContext ctx) {
  const auto downloads = manager(ctx);
  std::string url = args.at("url").get<std::string>();
  std::string file_name_down = args.at("fileNameDown").get<std::string>();
  std::string save_dir = args.at("saveDir").get<std::string>();
  // userinfo is moved out of args, which the handler owns by value, and is passed on as any JSON
  // value.
  Json userinfo = std::move(args.at("userinfo"));
  const auto id = co_await downloads->add_download(std::move(url), std::move(file_name_down), std::move(userinfo),
                                                   std::move(save_dir));
  // On success the reply is the id of the newly registered task.
  co_return id ? CommandReply::ok(id.value()) : CommandReply::fail(id.error());
}

asio::awaitable<CommandReply> start_download(Json args, CommandContext ctx) {
  const auto downloads = manager(ctx);
  std::string id = args.at("taskId").get<std::string>();
  const Done outcome = co_await downloads->start_download(std::move(id));
  co_return null_or_error(outcome);
}

asio::awaitable<CommandReply> stop(Json args, CommandContext ctx, DownloadStatus status) {
  const auto downloads = manager(ctx);
  std::string id = args.at("taskId").get<std::string>();
  const Done outcome = co_await downloads->stop_download(std::move(id), std::move(status));
  co_return null_or_error(outcome);
}

asio::awaitable<CommandReply> pause_download(Json args, CommandContext ctx) {
  // Not a coroutine itself: it returns stop's awaitable, whose frame keeps its own args, ctx and
  // status, so nothing here must outlive the call.
  return stop(std::move(args), ctx, DownloadStatus::paused());
}

asio::awaitable<CommandReply> cancel_download(Json args, CommandContext ctx) {
  return stop(std::move(args), ctx, DownloadStatus::cancelled());
}

asio::awaitable<CommandReply> delete_download_task(Json args, CommandContext ctx) {
  const auto downloads = manager(ctx);
  std::string id = args.at("taskId").get<std::string>();
  const Done outcome = co_await downloads->delete_task(std::move(id));
  co_return null_or_error(outcome);
}

asio::awaitable<CommandReply> get_download_tasks(Json, CommandContext ctx) {
  Json list = Json::array();
  // Each task is serialized from the manager's snapshot; with no tasks the reply is an empty
  // array.
  for (const auto& task : manager(ctx)->get_tasks()) list.push_back(task.to_json());
  co_return CommandReply::ok(std::move(list));
}

// Every row built here takes the task id as text plus the injected state.
support::CommandRow task_row(std::string name, support::TaskHandler handler) {
  return {.name = std::move(name),
          .mode = support::CommandMode::Task,
          .keys = {{.name = "taskId", .kind = KeyKind::Text}, {.name = "state", .kind = KeyKind::InjectedState}},
          .task = std::move(handler)};
}

}  // namespace

std::vector<support::CommandRow> commands() {
  // resume_download shares start_download's handler, so resuming a paused task claims a new run
  // exactly as a first start does.
  return {
      {.name = "add_download_task",
       .mode = support::CommandMode::Task,
       .keys = {{.name = "url", .kind = KeyKind::Text},
                {.name = "fileNameDown", .kind = KeyKind::Text},
                {.name = "userinfo", .kind = KeyKind::Any},
                {.name = "saveDir", .kind = KeyKind::Text},
                {.name = "state", .kind = KeyKind::InjectedState}},
       .task = add_download_task},
      task_row("start_download", start_download),
      task_row("pause_download", pause_download),
      task_row("resume_download", start_download),
      task_row("cancel_download", cancel_download),
      task_row("delete_download_task", delete_download_task),
      {.name = "get_download_tasks",
       .mode = support::CommandMode::Task,
       .keys = {{.name = "state", .kind = KeyKind::InjectedState}},
       .task = get_download_tasks},
  };
}

}  // namespace downloads
