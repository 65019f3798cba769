/*
 * Reads and writes the database's plain table through its in-memory copy. A typed getter looks the
 * record up, checks the type column and then the type really held, and falls back to the default
 * if either disagrees. The setters tag a value with its PrefType and leave it pending until a
 * flush.
 */
#include "platform/store/PlainStore.h"

#include <limits>
#include <variant>

#include "platform/store/PreferenceDatabase.h"

namespace bm {

std::int32_t PlainStore::GetInt(const std::string& key, std::int32_t defaultValue) const {
    const PrefRecord* record = db_.find(PrefTable::Plain, key);
    if (!record || record->type != static_cast<std::int32_t>(PrefType::Int)) return defaultValue;
    // The file can be edited by hand, so a value that no longer fits its type reads as missing.
    const auto* value = std::get_if<std::int64_t>(&record->value);
    if (!value || *value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max())
        return defaultValue;
    return static_cast<std::int32_t>(*value);
}

float PlainStore::GetFloat(const std::string& key, float defaultValue) const {
    const PrefRecord* record = db_.find(PrefTable::Plain, key);
    if (!record || record->type != static_cast<std::int32_t>(PrefType::Float)) return defaultValue;
    const auto* value = std::get_if<double>(&record->value);
    return value ? static_cast<float>(*value) : defaultValue;
}

void PlainStore::SetInt(const std::string& key, std::int32_t value) {
    db_.put(PrefTable::Plain, key, {static_cast<std::int32_t>(PrefType::Int), static_cast<std::int64_t>(value)});
}

// A float widens to double exactly, so GetFloat narrows it back to the same number.
void PlainStore::SetFloat(const std::string& key, float value) {
    db_.put(PrefTable::Plain, key, {static_cast<std::int32_t>(PrefType::Float), static_cast<double>(value)});
}

void PlainStore::SetString(const std::string& key, const std::string& value) {
    db_.put(PrefTable::Plain, key, {static_cast<std::int32_t>(PrefType::Text), value});
}

// Presence alone counts: a key of another type is reported too, though a getter would return its
// default.
bool PlainStore::HasKey(const std::string& key) const { return db_.find(PrefTable::Plain, key) != nullptr; }

bool PlainStore::Save() { return db_.flush(); }

}  // namespace bm
