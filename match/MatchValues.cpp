#include "match/MatchValues.h"

namespace bm::match {

namespace {
template <typename T>
std::optional<T> read(const Properties& table, const std::string& key) {
    auto it = table.find(key);
    if (it == table.end() || isNone(it->second)) return std::nullopt;
    return valueAs<T>(it->second);
}
}  // namespace

std::optional<int> intProperty(const Properties& table, const std::string& key) { return read<int>(table, key); }
std::optional<float> floatProperty(const Properties& table, const std::string& key) { return read<float>(table, key); }
std::optional<std::string> stringProperty(const Properties& table, const std::string& key) {
    return read<std::string>(table, key);
}

}  // namespace bm::match
