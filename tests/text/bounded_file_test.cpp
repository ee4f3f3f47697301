// SPDX-License-Identifier: GPL-3.0-or-later
// The one reader of whole files, against what a hostile or unlucky user can put in place of
// a file: none of them may block, exhaust memory or be half read.
#include "text/bounded_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "text/refusal_case.h"

namespace quarnel::text {

// operator<< writes every byte of the string, NULs included, and the temporary stream closes at
// the end of the statement, so the bytes are on disk before any read.
void WriteBytes(const std::filesystem::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

namespace {

namespace fs = std::filesystem;

using quarnel::testing::TempFolder;

TEST(ReadBoundedFile, RefusesWhatIsNotAPlainFileOfAcceptableSize) {
  std::vector<RefusalCase> cases = {
      {"directory", [](const fs::path& dir) { return dir; }, ReadFailure::kNotRegularFile,
       "not a regular file"},
      {"sparse file of 4 GiB",
       [](const fs::path& dir) {
         WriteBytes(dir / "huge", "");
         // 4 << 30 is 4 GiB; resize_file extends the file without writing it, so its stated size
         // alone must cause the refusal.
         fs::resize_file(dir / "huge", std::uintmax_t{4} << 30);
         return dir / "huge";
       },
       ReadFailure::kTooLarge, "too large"},
      {"one byte over the cap",
       [](const fs::path& dir) {
         // 1025 bytes against the cap of 1024 that the loop below passes.
         WriteBytes(dir / "big", std::string(1025, 'x'));
         return dir / "big";
       },
       ReadFailure::kTooLarge, "too large"},
      {"missing file", [](const fs::path& dir) { return dir / "Setting.ini"; },
       ReadFailure::kMissing, "No such file or directory"},
      {"missing folder on the way",
       [](const fs::path& dir) { return dir / "nowhere" / "Setting.ini"; }, ReadFailure::kMissing,
       "No such file or directory"},
  };
  // The platform's rows come after the shared ones; moving them avoids copying each std::function.
  for (RefusalCase& row : PlatformRefusalCases()) cases.push_back(std::move(row));
  for (const RefusalCase& row : cases) {
    SCOPED_TRACE(row.label);
    // A fresh folder per row keeps names such as fifo or Setting.ini from colliding between rows.
    TempFolder folder;
    const FileText result = ReadBoundedFile(row.make(folder.path()), 1024);
    EXPECT_EQ(result.failure, row.failure);
    EXPECT_EQ(DescribeReadFailure(result), row.message);
    // A refusal leaves no partial text behind.
    EXPECT_TRUE(result.text.empty());
  }
}

TEST(ReadBoundedFile, ReadsPlainFilesUpToTheCap) {
  TempFolder folder;
  WriteBytes(folder.path() / "exact", std::string(1024, 'x'));
  // A file exactly at the cap is accepted, so the limit is inclusive.
  const FileText exact = ReadBoundedFile(folder.path() / "exact", 1024);
  EXPECT_TRUE(exact.ok());
  EXPECT_EQ(exact.text, std::string(1024, 'x'));

  // Bytes as they are: no line-end translation, NULs kept.
  const std::string binary("a\r\nb\0c\r", 7);
  WriteBytes(folder.path() / "binary", binary);
  EXPECT_EQ(ReadBoundedFile(folder.path() / "binary", 1024).text, binary);

  WriteBytes(folder.path() / "empty", "");
  // Size 0 does not exceed a cap of 0, so an empty file still reads.
  EXPECT_TRUE(ReadBoundedFile(folder.path() / "empty", 0).ok());
}

}  // namespace
}  // namespace quarnel::text
