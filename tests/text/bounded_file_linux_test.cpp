// SPDX-License-Identifier: GPL-3.0-or-later
// What Linux can put in place of a file: FIFOs, device nodes, kernel attribute files and
// links of every kind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"
#include "text/bounded_file.h"
#include "text/refusal_case.h"

namespace quarnel::text {

namespace fs = std::filesystem;

std::vector<RefusalCase> PlatformRefusalCases() {
  return {
      {"FIFO without a writer",
       [](const fs::path& dir) {
         ::mkfifo((dir / "fifo").c_str(), 0600);
         return dir / "fifo";
       },
       ReadFailure::kNotRegularFile, "not a regular file"},
      {"FIFO held open by a writer that never writes",
       [](const fs::path& dir) {
         ::mkfifo((dir / "fifo").c_str(), 0600);
         // Left open for the rest of the process: the point is a writer that stays.
         (void)::open((dir / "fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
         return dir / "fifo";
       },
       ReadFailure::kNotRegularFile, "not a regular file"},
      {"device node", [](const fs::path&) { return fs::path("/dev/zero"); },
       ReadFailure::kNotRegularFile, "not a regular file"},
      {"link to a device node",
       [](const fs::path& dir) {
         fs::create_symlink("/dev/urandom", dir / "random");
         return dir / "random";
       },
       ReadFailure::kNotRegularFile, "not a regular file"},
      {"procfs file longer than the cap",
       [](const fs::path&) { return fs::path("/proc/self/maps"); }, ReadFailure::kTooLarge,
       "too large"},
      {"symlink loop",
       [](const fs::path& dir) {
         fs::create_symlink(dir / "b", dir / "a");
         fs::create_symlink(dir / "a", dir / "b");
         return dir / "a";
       },
       ReadFailure::kUnreadable, "Too many levels of symbolic links"},
      {"dangling link",
       [](const fs::path& dir) {
         fs::create_symlink(dir / "nowhere" / "Setting.ini", dir / "link");
         return dir / "link";
       },
       ReadFailure::kMissing, "No such file or directory"},
  };
}

namespace {

using quarnel::testing::TempFolder;

TEST(ReadBoundedFile, ReadsKernelAttributesWhole) {
  // procfs states a size of 0 for every file; the text is still read to its end.
  const FileText status = ReadBoundedFile("/proc/self/status", 1 << 20);
  ASSERT_TRUE(status.ok()) << DescribeReadFailure(status);
  EXPECT_TRUE(status.text.starts_with("Name:"));
  EXPECT_NE(status.text.find("\nPid:"), std::string::npos);
}

TEST(ReadBoundedFile, UnreadableFileKeepsItsReason) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  TempFolder folder;
  WriteBytes(folder.path() / "locked", "x");
  fs::permissions(folder.path() / "locked", fs::perms::none);
  const FileText result = ReadBoundedFile(folder.path() / "locked", 1024);
  EXPECT_EQ(result.failure, ReadFailure::kUnreadable);
  EXPECT_EQ(DescribeReadFailure(result), "Permission denied");
}

}  // namespace
}  // namespace quarnel::text
