// SPDX-License-Identifier: GPL-3.0-or-later
#include "pdh_query.h"

#include <windows.h>
// clang-format off
#include <pdh.h>
#include <pdhmsg.h>
// clang-format on

#include "rate_window.h"
#include "wide_text.h"

namespace quarnel::provider {

// Returns null when PDH refuses to open a query; the constructor is private, so the pointer is
// built with new rather than make_shared.
std::shared_ptr<PdhQuery> PdhQuery::Open() {
  PDH_HQUERY query = nullptr;
  if (::PdhOpenQueryW(nullptr, 0, &query) != ERROR_SUCCESS) return nullptr;
  return std::shared_ptr<PdhQuery>(new PdhQuery(query));
}

// Closing the query also closes every counter added to it, so the handles in counters_ are not
// closed one by one.
PdhQuery::~PdhQuery() { ::PdhCloseQuery(static_cast<PDH_HQUERY>(query_)); }

std::optional<std::size_t> PdhQuery::Add(const std::wstring& path) {
  PDH_HCOUNTER counter = nullptr;
  if (::PdhAddEnglishCounterW(static_cast<PDH_HQUERY>(query_), path.c_str(), 0, &counter) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  counters_.push_back(counter);
  // The first collection opens the window of rate counters.
  ::PdhCollectQueryData(static_cast<PDH_HQUERY>(query_));
  // The returned index is the counter's position in counters_, which is what Values expects;
  // counters are only ever appended, so earlier indexes stay valid.
  return counters_.size() - 1;
}

void PdhQuery::CollectIfDue(std::chrono::nanoseconds now) {
  // With no earlier collection the first call collects at once; after that, calls closer together
  // than kMinimumRateWindow are skipped, so each rate counter always spans at least one window.
  if (collectedAt_ && now - *collectedAt_ < kMinimumRateWindow) return;
  collectedAt_ = now;
  ::PdhCollectQueryData(static_cast<PDH_HQUERY>(query_));
}

std::vector<std::pair<std::string, double>> PdhQuery::Values(std::size_t counter) const {
  std::vector<std::pair<std::string, double>> values;
  if (counter >= counters_.size()) return values;
  const auto handle = static_cast<PDH_HCOUNTER>(counters_[counter]);
  DWORD bytes = 0;
  DWORD count = 0;
  // The first call passes no buffer and only asks for the size; PDH_MORE_DATA is the expected
  // answer, and any other status (such as no data collected yet) gives an empty result.
  if (::PdhGetFormattedCounterArrayW(handle, PDH_FMT_DOUBLE | PDH_FMT_NOCAP100, &bytes, &count,
                                     nullptr) != static_cast<PDH_STATUS>(PDH_MORE_DATA) ||
      bytes == 0) {
    return values;
  }
  // The buffer holds the item array followed by the instance names the items point into, which is
  // why each name is copied to UTF-8 before the buffer is freed.
  std::vector<std::byte> buffer(bytes);
  auto* items = reinterpret_cast<PDH_FMT_COUNTERVALUE_ITEM_W*>(buffer.data());
  if (::PdhGetFormattedCounterArrayW(handle, PDH_FMT_DOUBLE | PDH_FMT_NOCAP100, &bytes, &count,
                                     items) != ERROR_SUCCESS) {
    return values;
  }
  for (DWORD i = 0; i < count; ++i) {
    const auto status = items[i].FmtValue.CStatus;
    // Instances without usable data are dropped, such as rate counters before their second
    // collection.
    if (status != PDH_CSTATUS_VALID_DATA && status != PDH_CSTATUS_NEW_DATA) continue;
    values.emplace_back(windows::Utf8FromWide(items[i].szName != nullptr ? items[i].szName : L""),
                        items[i].FmtValue.doubleValue);
  }
  return values;
}

}  // namespace quarnel::provider
