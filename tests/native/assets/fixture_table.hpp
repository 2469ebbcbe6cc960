#pragma once

#include "assets/table.hpp"

namespace assets {

// Generated at build time from tests/native/assets/fixture.
const Table& fixture_table();

}  // namespace assets
