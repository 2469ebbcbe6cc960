#pragma once

#include <functional>
#include <optional>
#include <string>

namespace downloads {

struct NameChoice {
  std::string name;  // the name itself or stem + "(" + n + ")" + extension
  std::string path;  // the save folder joined with `name`
  bool renamed = false;
};

// What a claimant made of a name offered to it as free: took it, found it occupied after all (the next is
// offered), or failed for good.
enum class Claim { Taken, Occupied, Failed };

// Offers `name`, then its suffixes (1) to (99), in that order, until `take` accepts one; nothing when it
// accepts none of the hundred.
std::optional<NameChoice> first_taken_name(const std::string& save_dir, const std::string& name,
                                           const std::function<bool(const NameChoice&)>& take);

// Whether anything is at the path, following links: a folder or any other entry counts.
bool exists_on_disk(const std::string& path);

}  // namespace downloads
