#!/usr/bin/env python3
"""Writes the application context as C++ data from config/ and the chosen deployment's settings."""
import json
import re
import sys


def cpp_string(text):
    return json.dumps(text, ensure_ascii=False)


def cpp_bool(value):
    return "true" if value else "false"


def cpp_optional(value):
    return "std::nullopt" if value is None else repr(float(value))


def parse_version(text):
    match = re.fullmatch(r"(\d+)\.(\d+)\.(\d+)", text)
    if not match:
        sys.exit(f"not a semantic version: {text}")
    return [int(part) for part in match.groups()]


def substitute(value, settings):
    if isinstance(value, str):
        return re.sub(r"\$\{(\w+)\}", lambda m: str(settings[m.group(1)]), value)
    if isinstance(value, list):
        return [substitute(v, settings) for v in value]
    if isinstance(value, dict):
        return {k: substitute(v, settings) for k, v in value.items()}
    return value


def window_config(w):
    flags = ["center", "resizable", "maximizable", "minimizable", "closable", "focus", "visible",
             "decorations", "transparent", "alwaysOnTop", "skipTaskbar", "hiddenTitle", "shadow"]
    fields = [cpp_string(w["label"]), cpp_string(w["url"]), cpp_string(w["title"]),
              repr(float(w["width"])), repr(float(w["height"])),
              cpp_optional(w.get("minWidth")), cpp_optional(w.get("minHeight")),
              cpp_optional(w.get("x")), cpp_optional(w.get("y"))]
    fields += [cpp_bool(w[f]) for f in flags]
    return "WindowConfig{" + ", ".join(fields) + "}"


def string_list(values):
    return "{" + ", ".join(cpp_string(v) for v in values) + "}"


def main():
    app_file, capability_file, settings_file, out_file = sys.argv[1:5]
    settings = json.load(open(settings_file, encoding="utf-8"))
    app = substitute(json.load(open(app_file, encoding="utf-8")), settings)
    capability = json.load(open(capability_file, encoding="utf-8"))
    major, minor, patch = parse_version(app["version"])
    operations = [f"{facility}|{op}" for facility, ops in capability["permissions"].items() for op in ops]
    package = app["package"]
    source = f"""// Generated at build time from config/; do not edit.
#include "context/app_context.hpp"

#include "assets/default_icon.hpp"

namespace context {{

AppContext make_app_context() {{
  return AppContext{{
      .product_name = {cpp_string(app["productName"])},
      .version = SemanticVersion{{{major}, {minor}, {patch}}},
      .identifier = {cpp_string(settings["BUNDLE_IDENTIFIER"])},
      .windows = {{{", ".join(window_config(w) for w in app["windows"])}}},
      .transparent_webviews = {cpp_bool(app["transparentWebviews"])},
      .deep_link_schemes = {string_list(app["plugins"]["deep-link"]["desktop"]["schemes"])},
      .capability = Capability{{
          .identifier = {cpp_string(capability["identifier"])},
          .windows = {string_list(capability["windows"])},
          .local_only = {cpp_bool(capability["local"])},
          .operations = {string_list(operations)},
          .fs_scope = {string_list(capability["scopes"]["fs"])},
          .opener_scope = {string_list(capability["scopes"]["opener"])},
      }},
      .package = PackageInfo{{
          .name = {cpp_string(package["name"])},
          .version = SemanticVersion{{{major}, {minor}, {patch}}},
          .authors = {cpp_string(package["authors"])},
          .description = {cpp_string(package["description"])},
          .library_name = {cpp_string(package["libraryName"])},
      }},
      .default_icon = assets::default_icon(),
  }};
}}

}}  // namespace context
"""
    with open(out_file, "w", encoding="utf-8") as out:
        out.write(source)


if __name__ == "__main__":
    main()
