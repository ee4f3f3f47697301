// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/log.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "text/program_name.h"

namespace quarnel {
namespace {

// Relaxed order is enough: the flag guards no other data, it only decides whether debug lines are
// written.
std::atomic<bool> debugOn{false};

// The line is built whole and handed to one fwrite, so a line from another thread cannot land
// inside it; `level` is empty or carries its own ": ".
void WriteLine(std::string_view level, LogCategory category, std::string_view text) {
  std::string line(text::ProgramName());
  line += ": ";
  line += level;
  line += LogCategoryName(category);
  line += ": ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

std::string_view LogCategoryName(LogCategory category) {
  switch (category) {
    case LogCategory::kDevice: return "device";
    case LogCategory::kSensors: return "sensors";
    case LogCategory::kSettings: return "settings";
    case LogCategory::kUi: return "ui";
  }
  // Reached only for a value outside the enum.
  return "?";
}

void LogLine(LogCategory category, std::string_view text) { WriteLine({}, category, text); }

void EnableDebugLog(bool on) { debugOn.store(on, std::memory_order_relaxed); }

bool DebugLogEnabled() { return debugOn.load(std::memory_order_relaxed); }

void DebugLine(LogCategory category, std::string_view text) {
  if (DebugLogEnabled()) WriteLine("debug: ", category, text);
}

}  // namespace quarnel
