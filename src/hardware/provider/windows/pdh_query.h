// SPDX-License-Identifier: GPL-3.0-or-later
// Windows' performance counters (PDH), asked by their English paths so every display
// language finds them. One query holds all of the provider's counters and is collected
// once per rate window; counters that measure over time ("% Processor Performance", GPU
// engine utilisation) have values from the second collection on.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarnel::provider {

class PdhQuery {
 public:
  // Nothing when PDH cannot open a query.
  static std::shared_ptr<PdhQuery> Open();
  ~PdhQuery();
  PdhQuery(const PdhQuery&) = delete;
  PdhQuery& operator=(const PdhQuery&) = delete;

  // A counter by its English path ("\Processor Information(_Total)\Processor Frequency",
  // wildcards allowed); nothing when this system does not have it.
  std::optional<std::size_t> Add(const std::wstring& path);
  // Collects every counter when at least the rate window passed since the last time.
  void CollectIfDue(std::chrono::nanoseconds now);
  // The counter's instances (UTF-8 names) with their values from the last collection;
  // empty before it has values.
  std::vector<std::pair<std::string, double>> Values(std::size_t counter) const;

 private:
  explicit PdhQuery(void* query) : query_(query) {}
  void* query_;
  std::vector<void*> counters_;
  std::optional<std::chrono::nanoseconds> collectedAt_;
};

}  // namespace quarnel::provider
