// SPDX-License-Identifier: GPL-3.0-or-later
// Writes through symbolic links, and whose the file stays: modes, owners and groups.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "settings/ini_file.h"
#include "settings/write_lock.h"
#include "support/temp_folder.h"

namespace quarnel {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

TEST(IniFile, WriteKeepsModeAndFollowsSymlink) {
  TempFolder folder;
  const auto real = folder.path() / "real.ini";
  const auto link = folder.path() / "Setting.ini";
  WriteFile(real, "# mine\n[S]\nK=1\n");
  ::chmod(real.c_str(), 0640);
  std::filesystem::create_symlink(real, link);
  IniFile ini;
  ini.SetPath(link);
  ASSERT_TRUE(ini.WriteValue("S", "K", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(real), "# mine\n[S]\nK=2\n");
  struct stat info {};
  ASSERT_EQ(::stat(real.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // No temporary file is left beside it: the link, its target and the writers' lock file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3);
  EXPECT_TRUE(std::filesystem::exists(WriteLock::LockPathFor(link)));
}

// A dotfile manager links Setting.ini into its repository. A write replaces the link's
// target in the target's own folder, keeps its mode, owner and group, and leaves the link.
// Root keeps any owner; a user who cannot (another user's file) changes nothing at all.
TEST(IniFile, WriteThroughLinksKeepsTheTargetAndWhoseItIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  constexpr uid_t kOtherUser = 12345;
  constexpr gid_t kOtherGroup = 23456;
  constexpr uid_t kNobody = 65534;
  struct Case {
    const char* label;
    const char* linkTarget;  // relative to the folder
    bool targetExists;
    uid_t writer;  // 0: this process; else a child with this user and group id
    bool written;
    const char* problemPart;
  };
  const Case cases[] = {
      {"another user's file, written by root", "repo/real.ini", true, 0, true, ""},
      {"chain of relative links", "chain", true, 0, true, ""},
      {"dangling link into an existing folder", "repo/real.ini", false, 0, true, ""},
      {"dangling link into a missing folder", "missing/deeper/real.ini", false, 0, false,
       "is not created through the link"},
      {"another user's file, written by a user", "repo/real.ini", true, kNobody, false,
       "which this program cannot keep; the file is left unchanged"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    TempFolder folder;
    const auto repo = folder.path() / "repo";
    std::filesystem::create_directories(repo);
    ::chmod(folder.path().c_str(), 0777);
    ::chmod(repo.c_str(), 0777);
    const auto real = repo / "real.ini";
    const std::string before = "# mine\n[S]\nK=1\n";
    if (row.targetExists) {
      WriteFile(real, before);
      ASSERT_EQ(::chown(real.c_str(), kOtherUser, kOtherGroup), 0);
      ASSERT_EQ(::chmod(real.c_str(), 0646), 0);
    }
    if (std::string_view(row.linkTarget) == "chain") {
      std::filesystem::create_symlink("repo/middle", folder.path() / "chain");
      std::filesystem::create_symlink("real.ini", repo / "middle");
    }
    const auto link = folder.path() / "Setting.ini";
    std::filesystem::create_symlink(row.linkTarget, link);
    IniFile ini;
    ini.SetPath(link);

    bool written = false;
    std::string problem;
    if (row.writer == 0) {
      written = ini.WriteValue("S", "K", "2", &problem);
    } else {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        if (::setgid(row.writer) != 0 || ::setuid(row.writer) != 0) ::_exit(3);
        std::string why;
        const bool ok = ini.WriteValue("S", "K", "2", &why);
        ::_exit(ok ? 0 : why.find(row.problemPart) != std::string::npos ? 1 : 2);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_NE(WEXITSTATUS(status), 2) << "refused for another reason";
      ASSERT_NE(WEXITSTATUS(status), 3) << "could not become the user";
      written = WEXITSTATUS(status) == 0;
    }
    EXPECT_EQ(written, row.written) << problem;
    if (row.writer == 0) {
      EXPECT_NE(problem.find(row.problemPart), std::string::npos) << problem;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), row.linkTarget);

    if (std::string_view(row.label).find("missing folder") != std::string_view::npos) {
      EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
      continue;
    }
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(ReadFile(real),
              row.written ? (row.targetExists ? "# mine\n[S]\nK=2\n" : "[S]\nK=2\n") : before);
    if (row.targetExists) {
      EXPECT_EQ(info.st_uid, kOtherUser);
      EXPECT_EQ(info.st_gid, kOtherGroup);
      EXPECT_EQ(info.st_mode & 07777, 0646u);
    }
    // Nothing but the target (and the chain's middle link) in its folder: no temporary file.
    const auto expected = std::string_view(row.linkTarget) == "chain" ? 2 : 1;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(repo), {}), expected);
  }
}

}  // namespace
}  // namespace quarnel
