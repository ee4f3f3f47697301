// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/autostart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarnel {
namespace {

struct QuoteCase {
  std::string path;
  std::optional<std::string> exec;  // the Exec value exactly as it must stand in the file
};

TEST(QuoteDesktopExec, QuotesByTheDesktopEntryRules) {
  const std::vector<QuoteCase> cases = {
      {"/usr/bin/quarnel", R"("/usr/bin/quarnel")"},
      {"/opt/my apps/quarnel", R"("/opt/my apps/quarnel")"},
      // ", `, $ get one backslash by the quoting rule; the string rule then doubles it.
      {R"(/tmp/a"b/quarnel)", R"("/tmp/a\\"b/quarnel")"},
      {"/tmp/$HOME/`x`/quarnel", R"("/tmp/\\$HOME/\\`x\\`/quarnel")"},
      {R"(/tmp/back\slash/quarnel)", R"("/tmp/back\\\\slash/quarnel")"},
      {"/tmp/100%/quarnel", R"("/tmp/100%%/quarnel")"},
      {"/tmp/it's;&|<>*?#()~=/quarnel", R"("/tmp/it's;&|<>*?#()~=/quarnel")"},
      {"/tmp/tab\there/quarnel", R"("/tmp/tab\there/quarnel")"},
      {"/tmp/\xE6\x98\xBE\xE7\xA4\xBA/quarnel", "\"/tmp/\xE6\x98\xBE\xE7\xA4\xBA/quarnel\""},
      {"relative/quarnel", std::nullopt},
      {"", std::nullopt},
      {"/tmp/\xFF/quarnel", std::nullopt},
      {"/tmp/cr\r/quarnel", std::nullopt},
  };
  for (const auto& [path, exec] : cases) EXPECT_EQ(QuoteDesktopExec(path), exec) << path;
}

// Reads an Exec value back the way launchers do: string escapes first, then field codes
// (%% only), then the one quoted argument.
std::optional<std::string> ReadExecBack(const std::string& value) {
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      unescaped += next == 'n' ? '\n' : next == 't' ? '\t' : next == 's' ? ' ' : next;
    } else {
      unescaped += value[i];
    }
  }
  std::string expanded;
  for (std::size_t i = 0; i < unescaped.size(); ++i) {
    if (unescaped[i] == '%') {
      if (i + 1 >= unescaped.size() || unescaped[i + 1] != '%') return std::nullopt;
      ++i;
    }
    expanded += unescaped[i];
  }
  if (expanded.size() < 2 || expanded.front() != '"' || expanded.back() != '"') return std::nullopt;
  std::string argument;
  for (std::size_t i = 1; i + 1 < expanded.size(); ++i) {
    if (expanded[i] == '\\') {
      const char next = expanded[++i];
      if (next != '"' && next != '`' && next != '$' && next != '\\') return std::nullopt;
      argument += next;
    } else if (expanded[i] == '"') {
      return std::nullopt;
    } else {
      argument += expanded[i];
    }
  }
  return argument;
}

TEST(QuoteDesktopExec, ReadsBackToThePath) {
  for (const std::string path :
       {"/a b/c\"d/$e/`f`/g\\h/%i/j\nk\tl/quarnel", "/x\\\\\"\"$$/quarnel"}) {
    const auto exec = QuoteDesktopExec(path);
    ASSERT_TRUE(exec.has_value()) << path;
    EXPECT_EQ(ReadExecBack(*exec), path);
  }
}

// The entry is UTF-8 whatever the platform's own path type: a path given as a
// filesystem path, non-ASCII folder included, reaches the Exec line byte for byte.
TEST(AutostartEntryText, CarriesThePathAsUtf8) {
  const std::filesystem::path tray(u8"/opt/\u663e\u793a q/quarnel");
  const auto text = AutostartEntryText(tray);
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("\nExec=\"/opt/\xE6\x98\xBE\xE7\xA4\xBA q/quarnel\"\n"), std::string::npos)
      << *text;
}

}  // namespace
}  // namespace quarnel
