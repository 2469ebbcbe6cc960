/*
 * Turns libbz2 status codes into readable messages and falls back to the raw number for any code
 * not listed.
 */
#include "downloads/zip/bzip2_errors.hpp"

#include <bzlib.h>

namespace zip {

std::string describe_bzip2_status(int status) {
  switch (status) {
    case BZ_DATA_ERROR: return "bzip2 data is damaged";
    case BZ_DATA_ERROR_MAGIC: return "not a bzip2 stream";
    case BZ_MEM_ERROR: return "out of memory";
    default: return "bzip2 error " + std::to_string(status);
  }
}

}  // namespace zip
