// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/bounded_file.h"

#include <cerrno>
#include <cstring>

namespace quarnel::text {

// kMissing and kUnreadable fall through to the system text for the saved errno; a failure recorded
// without one reads as EIO's text rather than an empty reason.
std::string DescribeReadFailure(const FileText& result) {
  switch (result.failure) {
    case ReadFailure::kNone: return {};
    case ReadFailure::kNotRegularFile: return "not a regular file";
    case ReadFailure::kTooLarge: return "too large";
    case ReadFailure::kMissing:
    case ReadFailure::kUnreadable: break;
  }
  return std::strerror(result.error != 0 ? result.error : EIO);
}

}  // namespace quarnel::text
