// Writes the numbers of its open descriptors, one a line, to the file named by its argument.
#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::vector<int> open;
  DIR* listing = ::opendir("/proc/self/fd");
  if (!listing) return 1;
  while (const dirent* entry = ::readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd != ::dirfd(listing)) open.push_back(fd);
  }
  ::closedir(listing);
  std::ofstream out(argv[1]);
  for (const int fd : open) out << fd << '\n';
  return out ? 0 : 1;
}
