#pragma once

#include <string>
#include <string_view>

#include "table_model.hpp"

namespace asset_table {

// C++ source defining `const assets::Table& assets::<function_name>()` over the model.
std::string table_source(const TableModel& model, std::string_view function_name);

}  // namespace asset_table
