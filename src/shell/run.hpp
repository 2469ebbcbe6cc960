#pragma once

namespace shell {

// Builds the application context, assembles the webview host and runs it until the application quits,
// then ends the process with the application's exit status.
[[noreturn]] void run(int argc, char** argv);

}  // namespace shell
