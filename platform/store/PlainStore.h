#pragma once
// The engine's plain preference store: settings that a player gains nothing by editing (consent
// answer, server region, controls, volumes, stage progress). A key holds one type; reading it as
// another type returns the default. Writes stay in memory until Save() (or the App's flush on
// quit). Main thread only, like the database it writes to.
#include <cstdint>
#include <string>

namespace bm {

class PreferenceDatabase;

class PlainStore {
public:
    explicit PlainStore(PreferenceDatabase& database) : db_(database) {}

    std::int32_t GetInt(const std::string& key) const { return GetInt(key, 0); }
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) const;
    float GetFloat(const std::string& key, float defaultValue) const;

    void SetInt(const std::string& key, std::int32_t value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);

    bool HasKey(const std::string& key) const;
    // Writes every pending change of the profile database; false when it could not be made durable.
    bool Save();

private:
    PreferenceDatabase& db_;
};

}  // namespace bm
