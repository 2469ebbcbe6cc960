/*
 * Routes some link clicks to the desktop. install_link_policy attaches on_decide_policy to a
 * view's decide-policy signal, which reads each navigation or new-window decision into a
 * LinkClick. When opens_in_desktop_handler accepts the click, the navigation is ignored and the
 * URL goes to the default handler; every other decision is left to WebKit.
 */
#include "platform/link_policy.hpp"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cctype>

#include "platform/desktop_launch.hpp"
#include "support/log.hpp"

namespace platform {
namespace {

bool has_handled_scheme(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string rest = url.substr(colon + 1);
  if (scheme == "mailto" || scheme == "tel") return true;
  return (scheme == "http" || scheme == "https") && rest.rfind("//", 0) == 0;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // FALSE lets WebKit apply its default handling.
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return FALSE;
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const LinkClick click{
      .new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
      .mouse_button = webkit_navigation_action_get_mouse_button(action),
      .ctrl_or_shift = (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0,
      .alt_or_command = (modifiers & (GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK)) != 0,
      .url = uri ? uri : "",
  };
  if (!opens_in_desktop_handler(click)) return FALSE;
  // Ignoring the decision keeps the page from navigating. A launch failure is only logged, since
  // no page waits for it.
  webkit_policy_decision_ignore(decision);
  open_with_default_handler(click.url, [](std::optional<std::string> error) {
    if (error) support::log_error_line("打开链接失败: " + *error);
  });
  return TRUE;
}

}  // namespace

bool opens_in_desktop_handler(const LinkClick& click) {
  if (click.mouse_button != 1 || click.alt_or_command) return false;
  if (!click.new_window && !click.ctrl_or_shift) return false;
  return has_handled_scheme(click.url);
}

void install_link_policy(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace platform
