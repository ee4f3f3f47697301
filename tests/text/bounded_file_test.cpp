// SPDX-License-Identifier: GPL-3.0-or-later
// The one reader of whole files, against what a hostile or unlucky user can put in place of
// a file: none of them may block, exhaust memory or be half read.
#include "text/bounded_file.h"

#include "support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace quarnel::text {
namespace {

namespace fs = std::filesystem;

using quarnel::testing::TempFolder;

void Write(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

TEST(ReadBoundedFile, RefusesWhatIsNotAPlainFileOfAcceptableSize) {
  struct Case {
    const char* label;
    std::function<fs::path(const fs::path&)> make;
    ReadFailure failure;
    const char* message;
  };
  const Case cases[] = {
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
      {"directory", [](const fs::path& dir) { return dir; }, ReadFailure::kNotRegularFile,
       "not a regular file"},
      {"device node", [](const fs::path&) { return fs::path("/dev/zero"); },
       ReadFailure::kNotRegularFile, "not a regular file"},
      {"link to a device node",
       [](const fs::path& dir) {
         fs::create_symlink("/dev/urandom", dir / "random");
         return dir / "random";
       },
       ReadFailure::kNotRegularFile, "not a regular file"},
      {"sparse file of 4 GiB",
       [](const fs::path& dir) {
         Write(dir / "huge", "");
         fs::resize_file(dir / "huge", std::uintmax_t{4} << 30);
         return dir / "huge";
       },
       ReadFailure::kTooLarge, "too large"},
      {"one byte over the cap",
       [](const fs::path& dir) {
         Write(dir / "big", std::string(1025, 'x'));
         return dir / "big";
       },
       ReadFailure::kTooLarge, "too large"},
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
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    TempFolder folder;
    const FileText result = ReadBoundedFile(row.make(folder.path()), 1024);
    EXPECT_EQ(result.failure, row.failure);
    EXPECT_EQ(DescribeReadFailure(result), row.message);
    EXPECT_TRUE(result.text.empty());
  }
}

TEST(ReadBoundedFile, ReadsPlainFilesUpToTheCapAndKernelAttributesWhole) {
  TempFolder folder;
  Write(folder.path() / "exact", std::string(1024, 'x'));
  const FileText exact = ReadBoundedFile(folder.path() / "exact", 1024);
  EXPECT_TRUE(exact.ok());
  EXPECT_EQ(exact.text, std::string(1024, 'x'));

  Write(folder.path() / "empty", "");
  EXPECT_TRUE(ReadBoundedFile(folder.path() / "empty", 0).ok());

  // procfs states a size of 0 for every file; the text is still read to its end.
  const FileText status = ReadBoundedFile("/proc/self/status", 1 << 20);
  ASSERT_TRUE(status.ok()) << DescribeReadFailure(status);
  EXPECT_TRUE(status.text.starts_with("Name:"));
  EXPECT_NE(status.text.find("\nPid:"), std::string::npos);
}

TEST(ReadBoundedFile, UnreadableFileKeepsItsReason) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  TempFolder folder;
  Write(folder.path() / "locked", "x");
  fs::permissions(folder.path() / "locked", fs::perms::none);
  const FileText result = ReadBoundedFile(folder.path() / "locked", 1024);
  EXPECT_EQ(result.failure, ReadFailure::kUnreadable);
  EXPECT_EQ(DescribeReadFailure(result), "Permission denied");
}

}  // namespace
}  // namespace quarnel::text
