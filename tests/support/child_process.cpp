// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/child_process_roles.h"

#include <map>

namespace quarnel::testing {

std::map<std::string, ChildRole, std::less<>>& ChildRoles() {
  // A function-local static is built on first use, so roles registered from namespace-scope
  // initializers in other files find the map ready. std::less<> lets find take a string_view
  // directly.
  static std::map<std::string, ChildRole, std::less<>> roles;
  return roles;
}

bool RegisterChildRole(std::string_view name, ChildRole role) {
  // emplace keeps the first role under a name; registering a name again returns false and changes
  // nothing.
  return ChildRoles().emplace(std::string(name), role).second;
}

ChildRole FindChildRole(std::string_view name) {
  const auto found = ChildRoles().find(name);
  return found == ChildRoles().end() ? nullptr : found->second;
}

}  // namespace quarnel::testing
