#pragma once

namespace shell {

// Builds the application context, assembles the shell and runs it until the application quits.
int run(int argc, char** argv);

}  // namespace shell
