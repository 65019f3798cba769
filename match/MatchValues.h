#pragma once
// Typed reads of the player and room property tables. A key that is absent, or holds a value of
// another kind, reads as nothing, so callers decide what an unknown value shows.
#include <map>
#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace bm::match {

using Properties = std::map<std::string, Value>;

std::optional<int> intProperty(const Properties& table, const std::string& key);
std::optional<float> floatProperty(const Properties& table, const std::string& key);
std::optional<std::string> stringProperty(const Properties& table, const std::string& key);

}  // namespace bm::match
