#pragma once

#include <string>
#include <string_view>

namespace zip {

// Entry names stored without the UTF-8 flag are IBM code page 437, as the ZIP format defines.
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace zip
