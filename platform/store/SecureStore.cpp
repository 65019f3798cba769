/*
 * Keeps preference values as encrypted rows that open only under the device key, and checks each
 * against a sealed list of row digests. A write goes from a typed setter through put, which seals
 * the bytes and updates the manifest entry and the database row together; a read goes through find
 * and open, and ends in the value or the caller's default. The manifest in memory is the shared
 * state: the flush hooks write it under a new generation number and then record that number in a
 * separate file. The constructor loads the key before the manifest, because reading the manifest
 * needs the key.
 */
#include "platform/store/SecureStore.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <algorithm>
#include <variant>

#include "platform/core/Log.h"

namespace bm {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// loadDeviceKey copies a whole DeviceKey into a buffer allocated with libsodium's key size, so the
// two sizes must agree.
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == std::tuple_size_v<DeviceKey>);

// What a sealed value is bound to: a fixed label, its type and its key name. The type has a fixed
// width ahead of the name, so no two (type, name) pairs give the same bytes.
PrefBytes associatedData(std::int32_t type, const std::string& key) {
    static constexpr char kLabel[] = "brakmoor.secure.v1";
    // For the key "gold" the result is 19 label bytes, 4 type bytes and 4 name bytes, 27 in all. A
    // change to any of them makes existing rows fail to open.
    PrefBytes ad(kLabel, kLabel + sizeof kLabel);  // the label's terminating zero is kept
    auto utype = static_cast<std::uint32_t>(type);
    // The lowest byte goes first whatever the machine's byte order: a type of 258 gives 02 01 00
    // 00.
    for (int i = 0; i < 4; ++i) ad.push_back(static_cast<unsigned char>(utype >> (8 * i)));
    ad.insert(ad.end(), key.begin(), key.end());
    return ad;
}

std::array<unsigned char, 4> encode32(std::uint32_t bits) {
    return {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
            static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
}

std::uint32_t decode32(const PrefBytes& bytes) {
    // Needs at least four bytes; open rejects an Int or Float of any other length before this is
    // reached. Each byte is widened before its shift, since a byte of 128 or more shifted by 24
    // would not fit a signed int. 02 01 00 00 gives 2 + 256 = 258.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    // write() may accept only part of the data, so the loop moves on by what was taken and
    // repeats. A result of 0 counts as failure, otherwise the loop could spin without progress.
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Manifest and generation record are sealed under different labels, so neither opens in place of
// the other or as an ordinary value, although all share one key.
constexpr char kManifestLabel[] = "brakmoor.manifest.v1";
constexpr char kGenerationLabel[] = "brakmoor.generation.v1";
// Bounds for reading a manifest back: far above any real profile, far below a memory problem.
constexpr std::uint32_t kMaxManifestEntries = 1u << 20;

PrefBytes labelBytes(const char* label) { return PrefBytes(label, label + std::strlen(label) + 1); }

void append64(PrefBytes& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void append32(PrefBytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Reads little-endian numbers and byte runs from a buffer, refusing to run past its end.
struct Reader {
    // Held by reference: the buffer must outlive the reader and keep its size. Throughout, `at`
    // never exceeds bytes.size().
    const PrefBytes& bytes;
    std::size_t at = 0;
    bool take(std::size_t n) {
        // Comparing with the bytes that remain avoids the overflow that `at + n` could have. With
        // 12 bytes and `at` at 8, a request for 8 finds 4 left and fails without moving `at`.
        if (bytes.size() - at < n) return false;
        at += n;
        return true;
    }
    bool read64(std::uint64_t& v) {
        if (!take(8)) return false;
        v = 0;
        // take has already moved `at` past the number, so its first byte lies at `at - 8`.
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(bytes[at - 8 + i]) << (8 * i);
        return true;
    }
    bool read32(std::uint32_t& v) {
        if (!take(4)) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes[at - 4 + i]) << (8 * i);
        return true;
    }
};

void syncDirectory(const fs::path& dir) {
    // A rename lasts through a power loss only once its directory is synced too. This is best
    // effort: a failure here is not reported, as the file itself is already in place.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

SecureStore::SecureStore(PreferenceDatabase& database, SecureStoreOptions options) : db_(database) {
    // libsodium must be started before its allocator and random generator are used, so this comes
    // ahead of sodium_malloc.
    if (sodium_init() < 0) db_.log().error("Secure store: libsodium failed to start");
    key_ = static_cast<unsigned char*>(sodium_malloc(crypto_aead_xchacha20poly1305_ietf_KEYBYTES));
    if (!key_) throw std::bad_alloc();
    loadDeviceKey(options);
    // Wipes this constructor's own copy of the key; a copy the caller kept is not touched.
    if (options.deviceKey) sodium_memzero(options.deviceKey->data(), options.deviceKey->size());
    loadManifest();
    // The hooks capture `this` and seal with key_, so they are set once key and manifest are
    // ready. They also tie the database to this object's address, which fits the deleted copy
    // operations.
    db_.setFlushHooks([this] { beforeFlush(); }, [this] { afterFlush(); });
}

SecureStore::~SecureStore() {
    // The hooks go first, so that no later flush calls into a destroyed store or seals with freed
    // memory. The database must therefore outlive the store. Nothing is flushed here.
    db_.setFlushHooks({}, {});
    sodium_free(key_);
}

Subscription SecureStore::subscribeAlteration(AlterationHandler handler) {
    Subscription subscription = onAlteration.subscribe(handler);
    // Calls just the new handler rather than emitting, so earlier subscribers do not hear the same
    // alert again. The handler runs before its caller has received the subscription.
    if (profileAltered_) handler(kManifestKey);
    return subscription;
}

// ---- sealing ----

PrefBytes SecureStore::seal(const unsigned char* data, std::size_t size, const PrefBytes& ad) const {
    // The layout is nonce, ciphertext, tag. With a 24-byte nonce and a 16-byte tag, a 4-byte
    // integer becomes 44 bytes.
    PrefBytes sealed(kNonceBytes + size + kTagBytes);
    // A nonce must not repeat under one key, and a random one of this length makes that negligible
    // without a stored counter. It also makes two seals of the same value differ, which lets
    // digestOf tell an old row from a new one.
    randombytes_buf(sealed.data(), kNonceBytes);
    unsigned long long sealedSize = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + kNonceBytes, &sealedSize, data, size, ad.data(),
                                               ad.size(), nullptr, sealed.data(), key_);
    return sealed;
}

std::optional<PrefBytes> SecureStore::unseal(const PrefBytes& sealed, const PrefBytes& ad) const {
    // Without this check the unsigned subtraction below would wrap for short input. Exactly 40
    // bytes is allowed and opens to an empty value.
    if (sealed.size() < kNonceBytes + kTagBytes) return std::nullopt;
    PrefBytes plain(sealed.size() - kNonceBytes - kTagBytes);
    unsigned long long plainSize = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plainSize, nullptr, sealed.data() + kNonceBytes,
                                                   sealed.size() - kNonceBytes, ad.data(), ad.size(), sealed.data(),
                                                   key_) != 0)
        return std::nullopt;
    plain.resize(static_cast<std::size_t>(plainSize));
    return plain;
}

// ---- the manifest ----

SecureStore::Digest SecureStore::digestOf(const PrefRecord& record) {
    // The digest covers the type and the sealed bytes, nonce included, not the plaintext. Writing
    // 5, then 6, then 5 again therefore gives three different digests, and the first row put back
    // does not match the last.
    Digest digest{};
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, digest.size());
    auto type = encode32(static_cast<std::uint32_t>(record.type));
    crypto_generichash_update(&state, type.data(), type.size());
    if (const auto* blob = std::get_if<PrefBytes>(&record.value)) {
        crypto_generichash_update(&state, blob->data(), blob->size());
    } else {
        // Not a sealed row at all (edited by hand): a digest no sealed row can have.
        const unsigned char marker[2] = {0xff, static_cast<unsigned char>(record.value.index())};
        crypto_generichash_update(&state, marker, sizeof marker);
    }
    crypto_generichash_final(&state, digest.data(), digest.size());
    return digest;
}

void SecureStore::trustCurrentRows() {
    // Rebuilds the manifest from the rows as they stand, for a profile with no usable manifest.
    // The manifest row is left out because it cannot hold its own digest. Each row must still
    // unseal when it is read.
    manifest_.clear();
    for (const std::string& key : db_.keys(PrefTable::Secure))
        if (key != kManifestKey) manifest_[key] = digestOf(*db_.find(PrefTable::Secure, key));
    manifestChanged_ = true;
}

void SecureStore::profileAlert(const std::string& why) {
    db_.log().warning("Secure store: " + why);
    // Called only while the constructor runs, before a handler can be subscribed, so this flag is
    // what carries the alert to subscribeAlteration.
    profileAltered_ = true;
    alerted_.insert(kManifestKey);
    onAlteration.emit(kManifestKey);
}

std::optional<std::uint64_t> SecureStore::readGenerationFile(bool& present) {
    // `present` separates two empty results: false means there is no file, or a database that is
    // not persistent; true means a file exists but could not be read or opened, which loadManifest
    // reports as altered.
    present = false;
    if (!db_.persistent()) return std::nullopt;
    const fs::path path = db_.directory() / kGenerationFile;
    std::error_code ec;
    if (!fs::exists(path, ec)) return std::nullopt;
    present = true;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    PrefBytes bytes(256);
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    auto plain = unseal(bytes, labelBytes(kGenerationLabel));
    // A sound record is exactly 8 bytes of plaintext, so read64 below cannot fail.
    if (!plain || plain->size() != 8) return std::nullopt;
    Reader reader{*plain};
    std::uint64_t generation = 0;
    reader.read64(generation);
    return generation;
}

bool SecureStore::writeGenerationFile(std::uint64_t generation) {
    PrefBytes plain;
    append64(plain, generation);
    PrefBytes sealed = seal(plain.data(), plain.size(), labelBytes(kGenerationLabel));
    const fs::path path = db_.directory() / kGenerationFile;
    fs::path temp = path;
    // The temporary file sits in the same directory because rename() works only within one file
    // system.
    temp += ".tmp-" + std::to_string(static_cast<long long>(::getpid()));
    int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The data is synced before the rename, so the final name never points at contents that are
    // not yet on disk.
    bool written = out >= 0 && writeAll(out, sealed.data(), sealed.size()) && ::fsync(out) == 0;
    // Saved at once, because close() and unlink() may change errno before the message is built.
    int writeErrno = errno;
    if (out >= 0) ::close(out);
    // rename() replaces the old file in one step, so a kill leaves the old or the new number.
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        if (written) writeErrno = errno;
        ::unlink(temp.c_str());
        db_.log().error("Secure store: cannot write " + path.string() + " (" + std::strerror(writeErrno) + ")");
        return false;
    }
    syncDirectory(db_.directory());
    return true;
}

void SecureStore::loadManifest() {
    bool filePresent = false;
    std::optional<std::uint64_t> fileGeneration = readGenerationFile(filePresent);
    generationFilePresent_ = filePresent;
    fileGeneration_ = fileGeneration.value_or(0);
    if (filePresent && !fileGeneration)
        profileAlert(std::string("the generation record ") + kGenerationFile + " was altered");

    const PrefRecord* row = db_.find(PrefTable::Secure, kManifestKey);
    if (!row) {
        // Generation 0 with no manifest is the ordinary first start, or a stop after the
        // generation file was made but before the first manifest was saved. A higher number proves
        // that a manifest once existed.
        if (fileGeneration_ > 0) profileAlert("the manifest of the profile was deleted");
        trustCurrentRows();
        return;
    }
    std::optional<PrefBytes> plain;
    if (const auto* sealed = std::get_if<PrefBytes>(&row->value)) plain = unseal(*sealed, labelBytes(kManifestLabel));
    std::unordered_map<std::string, Digest> entries;
    std::uint64_t generation = 0;
    bool readable = plain.has_value();
    if (readable) {
        Reader reader{*plain};
        std::uint32_t count = 0;
        readable = reader.read64(generation) && reader.read32(count) && count <= kMaxManifestEntries;
        for (std::uint32_t i = 0; readable && i < count; ++i) {
            std::uint32_t length = 0;
            // Traced for one key "gold": the generation ends at 8, the count at 12, the length at
            // 16, the name at 20 and the 16-byte digest at 36, which must then be the plaintext's
            // full size.
            readable = reader.read32(length) && reader.take(length);
            if (!readable) break;
            std::string key(plain->begin() + static_cast<std::ptrdiff_t>(reader.at - length),
                            plain->begin() + static_cast<std::ptrdiff_t>(reader.at));
            readable = reader.take(Digest{}.size());
            if (!readable) break;
            Digest digest;
            std::memcpy(digest.data(), plain->data() + reader.at - digest.size(), digest.size());
            entries[std::move(key)] = digest;
        }
        // Bytes left over after the last entry make the manifest unreadable, just as missing ones
        // do.
        readable = readable && reader.at == plain->size();
    }
    if (!readable) {
        profileAlert("the manifest of the profile was altered");
        trustCurrentRows();
        return;
    }
    // Taken over only after the whole manifest has parsed, so a half-read list never comes into
    // use.
    manifest_ = std::move(entries);
    generation_ = generation;
    if (!filePresent && db_.persistent()) {
        profileAlert(std::string("the generation record ") + kGenerationFile + " is missing");
        manifestChanged_ = true;
    } else if (fileGeneration_ > generation_) {
        profileAlert("the profile database is older than the last one saved (generation " + std::to_string(generation_) +
                     " of " + std::to_string(fileGeneration_) + "): an older copy was put back");
        manifestChanged_ = true;  // the next save moves on past the newer generation
    }
}

void SecureStore::beforeFlush() {
    // Flushes that touch no secure value leave the generation alone, unless there is no manifest
    // row yet.
    if (!manifestChanged_ && db_.find(PrefTable::Secure, kManifestKey)) return;
    // The generation file must exist before the first manifest does, so that a kill between the
    // two can never look like a deleted generation record.
    if (!generationFilePresent_ && writeGenerationFile(fileGeneration_)) generationFilePresent_ = true;
    std::vector<std::pair<const std::string*, const Digest*>> entries;
    entries.reserve(manifest_.size());
    for (const auto& [key, digest] : manifest_) entries.emplace_back(&key, &digest);
    // The map has no fixed order, so sorting by name makes the layout depend on the contents
    // alone. The pointers stay valid because manifest_ is not changed in this method.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    // Goes past both numbers: a manifest at 5 with a file at 7 gives 8, so the restored profile no
    // longer looks older than the file at the next start.
    pendingGeneration_ = std::max(generation_, fileGeneration_) + 1;
    PrefBytes plain;
    append64(plain, pendingGeneration_);
    append32(plain, static_cast<std::uint32_t>(entries.size()));
    for (const auto& [key, digest] : entries) {
        append32(plain, static_cast<std::uint32_t>(key->size()));
        plain.insert(plain.end(), key->begin(), key->end());
        plain.insert(plain.end(), digest->begin(), digest->end());
    }
    PrefBytes sealed = seal(plain.data(), plain.size(), labelBytes(kManifestLabel));
    db_.put(PrefTable::Secure, kManifestKey, {static_cast<std::int32_t>(PrefType::Text), std::move(sealed)});
    // Tells afterFlush that this flush carries a manifest. manifestChanged_ stays set until then,
    // so a flush that never gets that far leaves the manifest due for writing.
    writingManifest_ = true;
}

void SecureStore::afterFlush() {
    if (!writingManifest_) return;
    writingManifest_ = false;
    manifestChanged_ = false;
    generation_ = pendingGeneration_;
    // The file follows the manifest and never leads it; the other order could make a stop in
    // between look like a rollback. If the write fails, fileGeneration_ keeps the old number and
    // the next manifest still counts on from generation_.
    if (writeGenerationFile(generation_)) {
        fileGeneration_ = generation_;
        generationFilePresent_ = true;
    }
}

std::optional<DeviceKey> SecureStore::parseDeviceKey(std::string_view hex) {
    DeviceKey key{};
    std::size_t length = 0;
    const char* end = nullptr;
    if (hex.size() != key.size() * 2) return std::nullopt;
    // Given an end pointer, sodium_hex2bin reports success even when it stops at a character that
    // is not a hex digit. The length and end checks catch that: 10 digits followed by "x" stop
    // with 5 bytes.
    if (sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &length, &end) != 0 ||
        length != key.size() || end != hex.data() + hex.size())
        return std::nullopt;
    return key;
}

void SecureStore::loadDeviceKey(const SecureStoreOptions& options) {
    if (options.deviceKey) {
        std::memcpy(key_, options.deviceKey->data(), options.deviceKey->size());
        return;
    }
    if (options.readEnvironment) {
        // An empty variable counts as unset and is passed over silently, while a malformed one is
        // logged, without its text, before the key file is tried.
        if (const char* text = std::getenv(kDeviceKeyVariable); text && *text) {
            if (auto key = parseDeviceKey(text)) {
                std::memcpy(key_, key->data(), key->size());
                sodium_memzero(key->data(), key->size());
                return;
            }
            db_.log().error(std::string("Secure store: ") + kDeviceKeyVariable +
                            " is not 64 hexadecimal digits; using the device key file instead");
        }
    }
    if (readOrCreateKeyFile()) return;
    // Without a usable key file values still work for this run; a later run cannot open them.
    randombytes_buf(key_, crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
    db_.log().error("Secure store: no device key could be read or made in " + db_.directory().string() +
                    "; values saved in this run will not open in a later run");
}

bool SecureStore::readOrCreateKeyFile() {
    const fs::path path = db_.directory() / kDeviceKeyFile;
    const std::size_t keySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
    // The second attempt serves two cases: a damaged file was moved aside and a new key must be
    // made, or another process created the key first and it must be read.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            // One byte longer than a key, so that a file that is too long shows: a 40-byte file
            // fills all 33 bytes and fails the size test, where a 32-byte buffer would look full
            // and correct.
            unsigned char buffer[crypto_aead_xchacha20poly1305_ietf_KEYBYTES + 1];
            std::size_t got = 0;
            while (got < sizeof buffer) {
                ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            ::close(fd);
            bool ok = got == keySize;
            if (ok) std::memcpy(key_, buffer, keySize);
            sodium_memzero(buffer, sizeof buffer);
            if (ok) return true;
            // A key of the wrong length can open nothing; keep it aside and start anew.
            fs::path aside = path;
            aside += ".broken-" + std::to_string(static_cast<long long>(std::time(nullptr)));
            std::error_code ec;
            fs::rename(path, aside, ec);
            if (ec) {
                db_.log().error("Secure store: " + path.string() + " is damaged and cannot be moved aside (" +
                                ec.message() + ")");
                return false;
            }
            db_.log().error("Secure store: " + path.string() + " is damaged; it is kept as " + aside.string() +
                            " and a new device key was made, so values sealed with the old one read as defaults");
            continue;
        }
        // Only a missing file may lead to a new key. On another error, such as denied permission,
        // a key may well exist, and replacing it would make the saved values unreadable.
        if (errno != ENOENT) {
            db_.log().error("Secure store: cannot read " + path.string() + " (" + std::strerror(errno) + ")");
            return false;
        }

        // First run: write the key to a private temp file, then move it into place without
        // replacing a key another process made meanwhile.
        unsigned char fresh[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
        randombytes_buf(fresh, sizeof fresh);
        fs::path temp = path;
        temp += ".tmp-" + std::to_string(static_cast<long long>(::getpid()));
        ::unlink(temp.c_str());
        // O_EXCL requires that this call creates the file, so mode 0600 applies from the start; a
        // leftover with the same name was removed just above.
        int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        bool written = out >= 0 && writeAll(out, fresh, sizeof fresh) && ::fsync(out) == 0;
        int writeErrno = errno;
        if (out >= 0) ::close(out);
        if (!written) {
            sodium_memzero(fresh, sizeof fresh);
            ::unlink(temp.c_str());
            db_.log().error("Secure store: cannot write " + temp.string() + " (" + std::strerror(writeErrno) + ")");
            return false;
        }
        int rc = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
        // Falls back to a plain rename where the kernel or file system does not support the
        // no-replace flag.
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) rc = ::rename(temp.c_str(), path.c_str());
        if (rc != 0) {
            int renameErrno = errno;
            sodium_memzero(fresh, sizeof fresh);
            ::unlink(temp.c_str());
            if (renameErrno == EEXIST) continue;  // another process won the race: read its key
            db_.log().error("Secure store: cannot create " + path.string() + " (" + std::strerror(renameErrno) + ")");
            return false;
        }
        syncDirectory(db_.directory());
        // key_ is filled only once the file is in place, so a key made here is never used without
        // having been stored.
        std::memcpy(key_, fresh, sizeof fresh);
        sodium_memzero(fresh, sizeof fresh);
        db_.log().info("Secure store: made a new device key in " + path.string());
        return true;
    }
    return false;
}

void SecureStore::put(const std::string& key, PrefType type, const unsigned char* data, std::size_t size) {
    PrefBytes ad = associatedData(static_cast<std::int32_t>(type), key);
    // Writing the value a sound row already holds changes nothing (and costs no flush).
    const PrefRecord* old = db_.find(PrefTable::Secure, key);
    auto listed = manifest_.find(key);
    // The old value is compared as plaintext, since a new seal would differ every time. The row
    // must also match the manifest; an altered or unlisted row is rewritten even when the same
    // value is set, which repairs it.
    if (old && old->type == static_cast<std::int32_t>(type) && listed != manifest_.end() &&
        listed->second == digestOf(*old)) {
        if (const auto* blob = std::get_if<PrefBytes>(&old->value)) {
            auto plain = unseal(*blob, ad);
            if (plain && plain->size() == size && (size == 0 || std::memcmp(plain->data(), data, size) == 0)) return;
        }
    }
    PrefRecord record{static_cast<std::int32_t>(type), seal(data, size, ad)};
    // The digest is taken before the record is moved into the database. Row and entry must change
    // together, or the next read would report the key as altered.
    manifest_[key] = digestOf(record);
    manifestChanged_ = true;
    // Lets a later alteration of the newly written value raise its own alert.
    alerted_.erase(key);
    db_.put(PrefTable::Secure, key, std::move(record));
}

std::optional<PrefBytes> SecureStore::open(const std::string& key, const PrefRecord& record,
                                           std::optional<PrefType> wanted) {
    const std::int32_t type = record.type;
    const auto* sealed = std::get_if<PrefBytes>(&record.value);
    bool knownType = type == static_cast<std::int32_t>(PrefType::Int) ||
                     type == static_cast<std::int32_t>(PrefType::Float) ||
                     type == static_cast<std::int32_t>(PrefType::Text);
    if (!knownType || !sealed || sealed->size() < kNonceBytes + kTagBytes) {
        alert(key);
        return std::nullopt;
    }
    PrefBytes plain(sealed->size() - kNonceBytes - kTagBytes);
    // Built from the type stored in the row, not the wanted one, so an edited type column makes
    // decryption fail.
    PrefBytes ad = associatedData(type, key);
    unsigned long long plainSize = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plainSize, nullptr, sealed->data() + kNonceBytes,
                                                   sealed->size() - kNonceBytes, ad.data(), ad.size(),
                                                   sealed->data(), key_) != 0) {
        alert(key);
        return std::nullopt;
    }
    plain.resize(static_cast<std::size_t>(plainSize));
    // Guarantees the four bytes that decode32 reads without a check of its own.
    if (type != static_cast<std::int32_t>(PrefType::Text) && plain.size() != 4) {
        alert(key);
        return std::nullopt;
    }
    // A sound seal is not enough: the row must be the one the manifest names (not an older row of
    // the same key put back, nor a row the manifest does not know).
    auto listed = manifest_.find(key);
    if (listed == manifest_.end() || listed->second != digestOf(record)) {
        alert(key);
        return std::nullopt;
    }
    // A sound value of another type is an ordinary miss, not an alteration.
    if (wanted && type != static_cast<std::int32_t>(*wanted)) return std::nullopt;
    return plain;
}

void SecureStore::alert(const std::string& key) {
    // insert reports whether the key is new to the set, so repeated reads of a bad value log and
    // emit once until put, DeleteKey or DeleteAll clears the entry.
    if (!alerted_.insert(key).second) return;
    db_.log().warning("Secure store: the stored value of '" + key + "' was altered, deleted or rolled back; it reads as its default");
    onAlteration.emit(key);
}

std::int32_t SecureStore::GetInt(const std::string& key, std::int32_t defaultValue) {
    const PrefRecord* record = find(key);
    if (!record) return defaultValue;
    auto plain = open(key, *record, PrefType::Int);
    return plain ? static_cast<std::int32_t>(decode32(*plain)) : defaultValue;
}

float SecureStore::GetFloat(const std::string& key, float defaultValue) {
    const PrefRecord* record = find(key);
    if (!record) return defaultValue;
    auto plain = open(key, *record, PrefType::Float);
    if (!plain) return defaultValue;
    std::uint32_t bits = decode32(*plain);
    float value;
    // Copies the bits rather than converting the number: 1.0f is stored as 00 00 80 3f and comes
    // back exactly.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string SecureStore::GetString(const std::string& key, const std::string& defaultValue) {
    const PrefRecord* record = find(key);
    if (!record) return defaultValue;
    auto plain = open(key, *record, PrefType::Text);
    return plain ? std::string(plain->begin(), plain->end()) : defaultValue;
}

void SecureStore::SetInt(const std::string& key, std::int32_t value) {
    auto bytes = encode32(static_cast<std::uint32_t>(value));
    put(key, PrefType::Int, bytes.data(), bytes.size());
}

void SecureStore::SetFloat(const std::string& key, float value) {
    std::uint32_t bits;
    // put compares these bits, so 0.0 and -0.0 count as different values although they compare
    // equal as floats.
    std::memcpy(&bits, &value, sizeof bits);
    auto bytes = encode32(bits);
    put(key, PrefType::Float, bytes.data(), bytes.size());
}

void SecureStore::SetString(const std::string& key, const std::string& value) {
    // The length comes from size(), so an empty string and zero bytes inside a string are both
    // kept.
    put(key, PrefType::Text, reinterpret_cast<const unsigned char*>(value.data()), value.size());
}

const PrefRecord* SecureStore::find(const std::string& key) {
    if (key == kManifestKey) return nullptr;  // not a value
    const PrefRecord* record = db_.find(PrefTable::Secure, key);
    // A key of the manifest without its row was deleted behind the game's back.
    if (!record && manifest_.count(key)) alert(key);
    return record;
}

bool SecureStore::HasKey(const std::string& key) {
    const PrefRecord* record = find(key);
    // open accepts only keys the manifest lists, so its part here is mainly to raise the alert for
    // a bad row.
    bool sound = record && open(key, *record, std::nullopt).has_value();
    // A key the manifest lists stays present even when its row was deleted or altered, so a
    // create-if-missing does not hand its first value out again.
    return sound || manifest_.count(key) > 0;
}

void SecureStore::DeleteKey(const std::string& key) {
    if (key == kManifestKey) return;
    alerted_.erase(key);
    // Entry and row must both go: an entry left behind would make find report a deletion from
    // outside, and a row left behind would read as unlisted.
    if (manifest_.erase(key) > 0) manifestChanged_ = true;
    db_.erase(PrefTable::Secure, key);
}

void SecureStore::DeleteAll() {
    alerted_.clear();
    manifest_.clear();
    // Makes the flush below write an empty manifest. The generation is not reset but goes up by
    // one, so an older copy of the database put back later is still recognised.
    manifestChanged_ = true;
    db_.clearAll();
    db_.flush();
}

// The flush runs the hooks set in the constructor, so the manifest is saved along with the values.
bool SecureStore::Save() { return db_.flush(); }

}  // namespace bm
