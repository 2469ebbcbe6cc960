#include <malloc.h>

#include "shell/run.hpp"

int main(int argc, char** argv) {
  // By default each thread that allocates may get a heap of its own, up to eight per core, and each
  // keeps what is freed in it: with the runtime's, the transfers' and the webview's threads the
  // process grew by about 2 KB a download, download after download. Four heaps serve the threads
  // that allocate at once.
  mallopt(M_ARENA_MAX, 4);
  shell::run(argc, argv);
}
