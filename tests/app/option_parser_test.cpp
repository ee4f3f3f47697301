// SPDX-License-Identifier: GPL-3.0-or-later
// quarneld's commands read their options one way: a missing value and an unknown option
// get the same answer whichever command is asked.
#include "quarneld/option_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quarnel::daemon {
namespace {

TEST(ParseOptions, AppliesKnownOptionsAndNamesTheFirstProblem) {
  struct Case {
    Args args;
    std::optional<std::string> problem;
    std::vector<std::string> applied;
  };
  // A value option takes the next argument whatever it looks like, so "--port --verbose" sets the
  // port to "--verbose"; parsing stops at the first problem, so the --verbose before --bogus is
  // applied and the one after is not.
  const Case cases[] = {
      {{}, std::nullopt, {}},
      {{"--stream", "-v", "--port", "/dev/ttyACM0", "--port", "--verbose"},
       std::nullopt,
       {"verbose:", "port:/dev/ttyACM0", "port:--verbose"}},
      {{"--port"}, "--port needs a value", {}},
      {{"--verbose", "--bogus", "--verbose"}, "unknown option --bogus (see --help)", {"verbose:"}},
      {{"-x"}, "unknown option -x (see --help)", {}},
      {{"--port", "bad"}, "no such port bad", {}},
  };
  for (const Case& row : cases) {
    std::vector<std::string> applied;
    // record(name) builds an applier that logs "name:value", or returns a message for "bad" to
    // show that an applier's message becomes the problem.
    auto record = [&](const char* name) {
      return [&applied, name](std::string_view value) -> std::optional<std::string> {
        if (value == "bad") return "no such port bad";
        applied.push_back(std::string(name) + ":" + std::string(value));
        return std::nullopt;
      };
    };
    // Rebuilt for each row so its appliers write into that row's fresh `applied`.
    const Option options[] = {
        CommandFlag("--stream"),
        {"--verbose", "-v", false, record("verbose")},
        {"--port", {}, true, record("port")},
    };
    EXPECT_EQ(ParseOptions(row.args, options), row.problem);
    EXPECT_EQ(applied, row.applied);
  }
}

}  // namespace
}  // namespace quarnel::daemon
