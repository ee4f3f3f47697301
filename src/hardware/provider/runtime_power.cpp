// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime_power.h"

#include <algorithm>

#include "value_parser.h"

namespace quarnel::provider {

// Suspended and SuspendedNow take the current time from the injected clock, so tests can control
// how old a state is.
RuntimePower::RuntimePower(const std::filesystem::path& statusFile, Clock clock)
    : file_(statusFile), clock_(std::move(clock)) {}

// Each asker owns one flag in served_, and the number returned is its position there.
int RuntimePower::AddAsker() {
  served_.push_back(false);
  return static_cast<int>(served_.size()) - 1;
}

bool RuntimePower::Suspended(int asker) {
  if (!file_.IsOpen()) return false;
  const auto index = static_cast<std::size_t>(asker);
  // The state is read again when it is unknown, when this asker was already served since the last
  // read (a new cycle), or when it is older than kStateKept.
  if (!known_ || served_[index] || clock_() - readAt_ >= kStateKept) SuspendedNow();
  served_[index] = true;
  return suspended_;
}

bool RuntimePower::SuspendedNow() {
  readAt_ = clock_();
  known_ = true;
  // Clearing every flag starts a fresh cycle for all askers.
  std::fill(served_.begin(), served_.end(), false);
  const auto text = file_.Read(64);
  const std::string_view status = text ? Trim(*text) : std::string_view();
  // "suspending" too: a read in the middle of suspending would resume the device.
  suspended_ = status == "suspended" || status == "suspending";
  return suspended_;
}

SensorRead UnlessSuspended(const std::shared_ptr<RuntimePower>& power, SensorRead inner) {
  return [power, asker = power->AddAsker(), read = std::move(inner)]() -> std::optional<double> {
    if (power->Suspended(asker)) return std::nullopt;
    return read();
  };
}

}  // namespace quarnel::provider
