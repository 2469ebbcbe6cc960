/*
 * Shows GTK file choosers and message boxes for page calls, and settles each call's Reply from the
 * dialog's response. Options are read leniently: missing or wrongly typed keys fall back to empty
 * text or false. run() attaches a heap Pending, holding the Reply and an Answer function, to the
 * dialog's response signal. The signal's destroy notifier frees that Pending whenever the dialog
 * is destroyed, whether or not a response came first.
 */
#include "platform/facilities/dialog_facility.hpp"

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/application.hpp"

namespace platform {
namespace {

using nlohmann::ordered_json;

// For example, {"title": 3} yields the fallback, not "3".
std::string text(const ordered_json& object, const char* key, const std::string& fallback = "") {
  return object.is_object() && object.contains(key) && object[key].is_string() ? object[key].get<std::string>()
                                                                               : fallback;
}

bool flag(const ordered_json& object, const char* key) {
  return object.is_object() && object.contains(key) && object[key].is_boolean() && object[key].get<bool>();
}

// A label that names no window gives a null parent, so the dialog is shown without one.
GtkWindow* parent_of(Application& app, const std::string& label) {
  Window* window = app.window(label);
  return window ? GTK_WINDOW(window->widget()) : nullptr;
}

// What a dialog's answer is made from once the person has closed it.
using Answer = std::function<ordered_json(GtkDialog*, int response)>;

struct Pending {
  std::shared_ptr<Reply> reply;
  Answer answer;
};

// Answers the call from the dialog's response and closes it. A dialog destroyed with its window
// drops the call, whose reply then tells the page.
void run(GtkWidget* dialog, std::shared_ptr<Reply> reply, Answer answer) {
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* shown, int response, gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        pending->reply->resolve(pending->answer(shown, response).dump());
        // Destroying the dialog disconnects this handler, which runs the destroy notifier and
        // deletes the Pending.
        gtk_widget_destroy(GTK_WIDGET(shown));
      }),
      new Pending{std::move(reply), std::move(answer)},
      [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags(0));
  gtk_widget_show_all(dialog);
}

// Takes ownership of a GLib-allocated string: copies it, frees it, and turns null into an empty
// string.
std::string take(char* owned) {
  std::string value = owned ? owned : "";
  g_free(owned);
  return value;
}

void open_picker(Application& app, FacilityCall& call) {
  // Absent options become an empty object, so flag and text then yield false and "".
  const auto options = call.args.contains("options") ? call.args["options"] : ordered_json::object();
  const bool folders = flag(options, "directory");
  const bool multiple = flag(options, "multiple");
  const auto action = folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = text(options, "title");
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), parent_of(app, call.window), action, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  const std::string start = text(options, "defaultPath");
  std::error_code error;
  // An existing directory becomes the starting folder. Any other non-empty path is preselected as
  // a file name, even if it does not exist. A failed check counts as not a directory.
  if (!start.empty() && std::filesystem::is_directory(start, error)) {
    gtk_file_chooser_set_current_folder(chooser, start.c_str());
  } else if (!start.empty()) {
    gtk_file_chooser_set_filename(chooser, start.c_str());
  }
  run(dialog, call.reply, [multiple](GtkDialog* shown, int response) -> ordered_json {
    // Any response other than accept, such as cancel or closing the window, answers null.
    if (response != GTK_RESPONSE_ACCEPT) return nullptr;
    GtkFileChooser* chosen = GTK_FILE_CHOOSER(shown);
    if (!multiple) {
      const std::string path = take(gtk_file_chooser_get_filename(chosen));
      // A null filename becomes empty through take and is answered as JSON null.
      return path.empty() ? ordered_json() : ordered_json(path);
    }
    ordered_json paths = ordered_json::array();
    GSList* names = gtk_file_chooser_get_filenames(chosen);
    // take frees each name's string; the list nodes themselves are freed on the next line.
    for (GSList* name = names; name; name = name->next) paths.push_back(take(static_cast<char*>(name->data)));
    g_slist_free(names);
    return paths;
  });
}

// Any other kind, including a missing one, is shown as info.
GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

// ask: yes / no; confirm: ok / cancel; message: ok alone. The first two answer whether the person agreed.
void message_box(Application& app, FacilityCall& call) {
  const auto& args = call.args;
  const auto& op = call.operation;
  // The message goes through "%s", so percent signs in page text are shown as typed, not read as
  // format directives.
  GtkWidget* dialog = gtk_message_dialog_new(parent_of(app, call.window),
                                             GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             op == "ask" ? GTK_MESSAGE_QUESTION : message_type(text(args, "kind")),
                                             GTK_BUTTONS_NONE, "%s", text(args, "message").c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), text(args, "title").c_str());
  if (op == "ask") {
    // Label arguments that are missing or not text fall back to the fixed default labels.
    gtk_dialog_add_button(GTK_DIALOG(dialog), text(args, "noButtonLabel", "否").c_str(), GTK_RESPONSE_NO);
    gtk_dialog_add_button(GTK_DIALOG(dialog), text(args, "yesButtonLabel", "是").c_str(), GTK_RESPONSE_YES);
  } else if (op == "confirm") {
    gtk_dialog_add_button(GTK_DIALOG(dialog), text(args, "cancelButtonLabel", "取消").c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), text(args, "okButtonLabel", "确定").c_str(), GTK_RESPONSE_OK);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(dialog), text(args, "okButtonLabel", "确定").c_str(), GTK_RESPONSE_OK);
  }
  const bool answers_choice = op != "message";
  // message answers null. ask and confirm answer true only for yes or ok, so closing the dialog
  // any other way answers false.
  run(dialog, call.reply, [answers_choice](GtkDialog*, int response) -> ordered_json {
    if (!answers_choice) return nullptr;
    return response == GTK_RESPONSE_YES || response == GTK_RESPONSE_OK;
  });
}

}  // namespace

void DialogFacility::call(Application& app, FacilityCall call) {
  if (call.operation == "open") return open_picker(app, call);
  if (call.operation == "ask" || call.operation == "confirm" || call.operation == "message") {
    return message_box(app, call);
  }
  call.reply->reject("dialog." + call.operation + " is not available");
}

}  // namespace platform
