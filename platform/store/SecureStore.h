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
// Deletion and rollback: beside the values the table keeps a sealed manifest (row "#manifest"):
// a generation number and, for every secure key, a digest of its sealed row. Every flush that
// changed a secure value writes a new manifest with the next generation in the same transaction,
// and after the commit the generation is also written, sealed, to "profile.generation" beside the
// device key. At open:
//   - a manifest key whose row is gone (deleted with sqlite3) or whose row is not the one the
//     manifest names (an older sealed row put back) reads as its default and raises the alert
//     for that key when read; it still counts as present for HasKey, so a create-if-missing
//     cannot hand the deleted value out again;
//   - a row the manifest does not list is a forgery or a leftover: default, alert, not present;
//   - a manifest older than the generation file (an older copy of the database put back), a
//     manifest that fails to open, or a missing manifest or generation file where the other
//     exists raise the alert for "#manifest". Such a whole-profile alert is raised at once to
//     every handler that subscribes later in the run, since the screens subscribe after the open.
// What this does not catch is in platform/store/README.md.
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
#include <unordered_map>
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
    static constexpr const char* kGenerationFile = "profile.generation";
    static constexpr const char* kManifestKey = "#manifest";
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

    // Raised with the key name when a stored value fails to open, was deleted or rolled back.
    Signal<const std::string&> onAlteration;
    [[nodiscard]] Subscription subscribeAlteration(AlterationHandler handler);

    PreferenceDatabase& database() { return db_; }
    // The generation of the last manifest written or read (0 before the first).
    std::uint64_t generation() const { return generation_; }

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
    // The row of `key`, raising the alert when the manifest lists a key whose row is gone.
    const PrefRecord* find(const std::string& key);
    // Whole-profile alert: logged, raised now and replayed to later subscribers.
    void profileAlert(const std::string& why);

    using Digest = std::array<unsigned char, 16>;
    static Digest digestOf(const PrefRecord& record);
    void loadManifest();
    void trustCurrentRows();
    std::optional<std::uint64_t> readGenerationFile(bool& present);
    bool writeGenerationFile(std::uint64_t generation);
    void beforeFlush();
    void afterFlush();
    PrefBytes seal(const unsigned char* data, std::size_t size, const PrefBytes& ad) const;
    std::optional<PrefBytes> unseal(const PrefBytes& sealed, const PrefBytes& ad) const;

    PreferenceDatabase& db_;
    unsigned char* key_ = nullptr;  // libsodium guarded memory, wiped on destruction
    std::unordered_set<std::string> alerted_;

    // The manifest: which secure keys exist and which sealed row each one must hold.
    std::unordered_map<std::string, Digest> manifest_;
    bool manifestChanged_ = false;
    bool writingManifest_ = false;
    std::uint64_t generation_ = 0;      // of the manifest in the database
    std::uint64_t pendingGeneration_ = 0;
    std::uint64_t fileGeneration_ = 0;  // of "profile.generation"
    bool generationFilePresent_ = false;
    bool profileAltered_ = false;
};

}  // namespace bm
