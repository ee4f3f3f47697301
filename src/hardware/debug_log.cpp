#include "hardware/debug_log.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace quarnel {
namespace {

std::atomic<bool> debugOn{false};

void WriteLine(const char* prefix, std::string_view text) {
  // One write per line, so lines from two threads never interleave inside a line.
  std::string line = prefix;
  line.append(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

void EnableDebugLog(bool on) { debugOn.store(on, std::memory_order_relaxed); }

bool DebugLogEnabled() { return debugOn.load(std::memory_order_relaxed); }

void DebugLog(std::string_view text) {
  if (DebugLogEnabled()) WriteLine("quarnel: debug: ", text);
}

void WarningLog(std::string_view text) { WriteLine("quarnel: ", text); }

}  // namespace quarnel
