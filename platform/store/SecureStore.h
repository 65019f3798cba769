#pragma once
// The tamper-resistant preference store: every value a player could profit from (wallet, keys,
// inventory, progress, names, reward timers). It shares the profile database with the plain store
// but keeps its own table, where each value is sealed with XChaCha20-Poly1305 under the device key,
// with a fresh random nonce per write and the key name and value type bound as associated data.
// A value that was edited, or moved to another key or type, fails to open: it reads as the
// default, and the alteration alert is raised once for that key (until the key is written again).
// A key whose value fails to open also counts as missing for HasKey, so a forged row cannot pass
// a presence test.
//
// The device key is, in this order: SecureStoreOptions::deviceKey, the environment variable
// BM_DEVICE_KEY (64 hex digits), or the 32-byte file "device.key" in the profile directory, made
// with mode 0600 on first run. It is never logged.
//
// Writes stay in memory until Save() (or the App's flush on quit); DeleteAll is the exception and
// is written at once, because a wipe the player asked for must not come back after a crash.
// Main thread only, like the database it writes to.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/core/Signal.h"
#include "platform/store/PreferenceDatabase.h"

namespace bm {

using DeviceKey = std::array<unsigned char, 32>;

struct SecureStoreOptions {
    // A key from the App's settings; wins over the environment and the key file.
    std::optional<DeviceKey> deviceKey;
    // Read BM_DEVICE_KEY; tests turn it off so the caller's environment cannot change them.
    bool readEnvironment = true;
};

class SecureStore {
public:
    using AlterationHandler = std::function<void(const std::string& key)>;

    static constexpr const char* kDeviceKeyFile = "device.key";
    static constexpr const char* kDeviceKeyVariable = "BM_DEVICE_KEY";

    explicit SecureStore(PreferenceDatabase& database, SecureStoreOptions options = {});
    ~SecureStore();
    SecureStore(const SecureStore&) = delete;
    SecureStore& operator=(const SecureStore&) = delete;

    std::int32_t GetInt(const std::string& key) { return GetInt(key, 0); }
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue);
    float GetFloat(const std::string& key) { return GetFloat(key, 0.0f); }
    float GetFloat(const std::string& key, float defaultValue);
    std::string GetString(const std::string& key) { return GetString(key, std::string()); }
    std::string GetString(const std::string& key, const std::string& defaultValue);

    void SetInt(const std::string& key, std::int32_t value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);

    bool HasKey(const std::string& key);
    void DeleteKey(const std::string& key);
    // Erases every key of both stores, settings included, and writes that at once.
    void DeleteAll();
    // Writes every pending change of the profile database; false when it could not be made durable.
    bool Save();

    // Raised with the key name when a stored value fails to open.
    Signal<const std::string&> onAlteration;
    [[nodiscard]] Subscription subscribeAlteration(AlterationHandler handler) {
        return onAlteration.subscribe(std::move(handler));
    }

    // 64 hex digits to a key; nothing for any other text.
    static std::optional<DeviceKey> parseDeviceKey(std::string_view hex);

private:
    void loadDeviceKey(const SecureStoreOptions& options);
    bool readOrCreateKeyFile();
    void put(const std::string& key, PrefType type, const unsigned char* data, std::size_t size);
    // The opened plaintext of `record`, or nothing when it fails to open (alert raised) or holds
    // another type than `wanted` (no alert). Without `wanted` any sound type is accepted.
    std::optional<PrefBytes> open(const std::string& key, const PrefRecord& record, std::optional<PrefType> wanted);
    void alert(const std::string& key);

    PreferenceDatabase& db_;
    unsigned char* key_ = nullptr;  // libsodium guarded memory, wiped on destruction
    std::unordered_set<std::string> alerted_;
};

}  // namespace bm
