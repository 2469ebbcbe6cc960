#pragma once

#include <functional>

namespace platform {

// Runs `work` on the main thread (now, when already there). Every GTK and WebKit call goes through it.
void run_on_main(std::function<void()> work);

}  // namespace platform
