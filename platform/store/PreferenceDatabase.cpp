/*
 * Keeps both preference tables in hash maps and uses SQLite to load them at opening and to write
 * changes back. The constructor opens and checks the file; if it is damaged it is set aside and
 * opening is tried once more, and any other failure leaves the store in memory. From then on find,
 * put, erase and clearAll work on rows_, while dirty_ and clearPending_ mark what the file does
 * not hold yet. flush turns those marks into one SQL transaction and drops them only after the
 * commit, so a failed flush can be repeated.
 */
#include "platform/store/PreferenceDatabase.h"

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <system_error>
#include <type_traits>

#include "platform/core/Log.h"

namespace bm {

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kApplicationId = 0x424D5052;  // "BMPR"
// Raising this number alone makes existing files of schema 1 count as an unknown version, which
// checkAndPrepare reports as Broken and the constructor then sets aside. A migration step has to
// come with it.
constexpr std::int32_t kSchemaVersion = 1;
// Indexed by PrefTable, as are rows_, dirty_ and the statement arrays, so the order must match the
// enum: Plain is 0, Secure is 1.
const char* const kTableNames[2] = {"plain_prefs", "secure_prefs"};

std::size_t index(PrefTable table) { return static_cast<std::size_t>(table); }

bool isDamage(int rc) {
    // The low byte of an extended result code is its primary code. SQLITE_CORRUPT_VTAB is 267, and
    // 267 & 0xff gives 11, which is SQLITE_CORRUPT.
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

fs::path withSuffix(const fs::path& path, const std::string& suffix) {
    fs::path out = path;
    // Plain concatenation, not a path join: "profile.db" with "-wal" becomes "profile.db-wal", the
    // name SQLite gives its side file, where operator/ would put a separator between them.
    out += suffix;
    return out;
}

// Runs a one-row query and hands back its first column as an integer.
bool queryInt(sqlite3* db, const char* sql, std::int64_t& out, int& rc) {
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return false;
    rc = sqlite3_step(stmt);
    bool ok = rc == SQLITE_ROW;
    if (ok) out = sqlite3_column_int64(stmt, 0);
    // A query without a row returns false but leaves rc at SQLITE_OK, so the caller's fail() adds
    // no SQLite message and does not take it for damage.
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
    int frc = sqlite3_finalize(stmt);
    if (rc == SQLITE_OK) rc = frc;
    return ok && rc == SQLITE_OK;
}

}  // namespace

PreferenceDatabase::PreferenceDatabase(fs::path profileDir, Log& log) : dir_(std::move(profileDir)), log_(log) {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) {
        log_.error("Preferences: cannot create the profile directory " + dir_.string() + " (" + ec.message() +
                   "); settings and progress are kept in memory only");
        openInMemory();
        return;
    }
    const fs::path path = file();
    std::string error;
    OpenResult result = openFile(path, error);
    if (result == OpenResult::Broken) {
        // The handle must be closed before the file is renamed, or SQLite would go on working with
        // the moved file. After a successful rename the path is free and the second openFile
        // creates a new database there.
        closeDb();
        setAside(path, error);
        result = openFile(path, error);
        // The same file was found again, so a further try would change nothing. Treating it as
        // Unavailable leads to the memory fallback below.
        if (result == OpenResult::Broken) result = OpenResult::Unavailable;  // could not be moved away
    }
    if (result != OpenResult::Ok) {
        closeDb();
        log_.error("Preferences: cannot open " + path.string() + " (" + error +
                   "); settings and progress are kept in memory only");
        openInMemory();
        return;
    }
    persistent_ = true;
}

PreferenceDatabase::~PreferenceDatabase() { closeDb(); }

fs::path PreferenceDatabase::resolveProfileDir(std::optional<fs::path> cliDir) {
    // An empty path counts as not given and falls through to the environment.
    if (cliDir && !cliDir->empty()) return *cliDir;
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "brakmoor";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share" / "brakmoor";
    // With neither variable usable the profile lands under the working directory, so starting from
    // another directory finds another profile.
    return fs::path(".brakmoor");
}

PreferenceDatabase::OpenResult PreferenceDatabase::openFile(const fs::path& path, std::string& error) {
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. It carries the detailed
        // message and stays in db_ until the constructor calls closeDb.
        error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return isDamage(rc) ? OpenResult::Broken : OpenResult::Unavailable;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Another process on the same profile holds the lock only for the length of one flush.
    sqlite3_busy_timeout(db_, 2000);
    return checkAndPrepare(error);
}

PreferenceDatabase::OpenResult PreferenceDatabase::checkAndPrepare(std::string& error) {
    // Reads the connection's latest message, so it has to be called before another SQLite call on
    // db_ replaces that message. Only damage codes give Broken; a lock or an I/O error gives
    // Unavailable, which leaves the file where it is.
    auto fail = [&](int rc, std::string what) {
        error = std::move(what);
        if (rc != SQLITE_OK) error += std::string(": ") + sqlite3_errmsg(db_);
        return isDamage(rc) ? OpenResult::Broken : OpenResult::Unavailable;
    };

    // integrity_check reads every page, which is cheap for a preference file and catches damage
    // that would otherwise surface later as a failed flush.
    sqlite3_stmt* check = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA integrity_check(1)", -1, &check, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "cannot read the file");
    rc = sqlite3_step(check);
    std::string verdict;
    if (rc == SQLITE_ROW) {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        verdict = text ? text : "";
        rc = SQLITE_OK;
    }
    sqlite3_finalize(check);
    // Failing to run the check, for example because of a lock, is judged by its code. A check that
    // ran but said anything other than "ok", or gave no row at all, means damage.
    if (rc != SQLITE_OK && rc != SQLITE_DONE) return fail(rc, "integrity check failed");
    if (verdict != "ok") {
        error = "integrity check failed: " + verdict;
        return OpenResult::Broken;
    }

    std::int64_t appId = 0, version = 0, objects = 0;
    if (!queryInt(db_, "PRAGMA application_id", appId, rc)) return fail(rc, "cannot read the header");
    if (!queryInt(db_, "PRAGMA user_version", version, rc)) return fail(rc, "cannot read the header");
    if (!queryInt(db_, "SELECT count(*) FROM sqlite_schema", objects, rc)) return fail(rc, "cannot read the schema");

    // All three are zero only for a database nobody has set up yet, such as a file just created. A
    // foreign database with id 0, version 0 and three tables fails this test and is refused by the
    // next branch.
    if (appId == 0 && version == 0 && objects == 0) {
        std::string sqlError;
        // Tables, id and version are committed together. If a crash could leave the tables without
        // the id, the next start would see objects with application id 0 and set the file aside as
        // foreign.
        std::string create = "BEGIN IMMEDIATE;";
        for (const char* name : kTableNames)
            create += std::string("CREATE TABLE ") + name +
                      " (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value BLOB NOT NULL);";
        create += "PRAGMA application_id = " + std::to_string(kApplicationId) + ";";
        create += "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";COMMIT;";
        if (!exec(create.c_str(), sqlError)) {
            exec("ROLLBACK", sqlError);
            error = "cannot create the tables: " + sqlError;
            return OpenResult::Unavailable;
        }
    } else if (appId != kApplicationId) {
        error = "not a Brakmoor profile database (application id " + std::to_string(appId) + ")";
        return OpenResult::Broken;
    } else if (version > kSchemaVersion) {
        // A newer build's profile: leave it untouched rather than throw its data away.
        error = "profile written by a newer version (schema " + std::to_string(version) + ")";
        return OpenResult::Unavailable;
    } else if (version != kSchemaVersion) {
        error = "unknown schema version " + std::to_string(version);
        return OpenResult::Broken;
    }

    // WAL keeps readers off the writer's back and makes each flush one atomic append.
    sqlite3_stmt* mode = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode = WAL", -1, &mode, nullptr);
    std::string journal;
    if (rc == SQLITE_OK && sqlite3_step(mode) == SQLITE_ROW) {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
        journal = text ? text : "";
    }
    sqlite3_finalize(mode);
    if (rc != SQLITE_OK) return fail(rc, "cannot set the journal mode");
    if (journal != "wal")
        log_.warning("Preferences: WAL is not available for " + file().string() + "; using journal mode '" +
                     journal + "'");
    // FULL syncs the WAL on every commit, so a flushed value also survives a power cut.
    std::string sqlError;
    // The setting belongs to the connection and is not stored in the file, so it is made at every
    // opening.
    if (!exec("PRAGMA synchronous = FULL", sqlError)) {
        error = "cannot set synchronous mode: " + sqlError;
        return OpenResult::Unavailable;
    }

    if (!prepareStatements(error)) return OpenResult::Broken;  // the tables are not ours
    // loadRows returns only a message, so the kind of failure is taken from the connection's last
    // error code. Another SQLite call placed in between could overwrite it.
    if (!loadRows(error)) return isDamage(sqlite3_extended_errcode(db_)) ? OpenResult::Broken : OpenResult::Unavailable;
    return OpenResult::Ok;
}

bool PreferenceDatabase::prepareStatements(std::string& error) {
    // A statement goes into statements_ as soon as it compiles, so closeDb finalizes it even if a
    // later one fails. The arrays hold second pointers to the same statements and own nothing.
    // Compiling also checks the schema, since a missing table or column is an error here.
    auto prepare = [&](const std::string& sql, sqlite3_stmt*& out) {
        int rc = sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &out, nullptr);
        if (rc != SQLITE_OK) {
            error = "unexpected schema: " + std::string(sqlite3_errmsg(db_));
            return false;
        }
        statements_.push_back(out);
        return true;
    };
    for (std::size_t t = 0; t < 2; ++t) {
        std::string name = kTableNames[t];
        // Table names are fixed here; every key and value goes through a bound parameter.
        if (!prepare("INSERT INTO " + name +
                         " (key, type, value) VALUES (?1, ?2, ?3) "
                         "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                     upsert_[t]) ||
            !prepare("DELETE FROM " + name + " WHERE key = ?1", remove_[t]) ||
            !prepare("DELETE FROM " + name, removeAll_[t]))
            return false;
    }
    return true;
}

bool PreferenceDatabase::loadRows(std::string& error) {
    for (std::size_t t = 0; t < 2; ++t) {
        std::string sql = std::string("SELECT key, type, value FROM ") + kTableNames[t];
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            error = "unexpected schema: " + std::string(sqlite3_errmsg(db_));
            return false;
        }
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            // The length is asked for after the text, because it then counts the bytes of the
            // UTF-8 form. Using it instead of a terminator keeps zero bytes inside a key.
            std::string key(keyText ? keyText : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
            PrefRecord record;
            record.type = sqlite3_column_int(stmt, 1);
            // SQLite lets a cell hold another type than the type column claims, so the variant
            // follows the cell itself. Both are kept as found, and the reader has to compare them.
            switch (sqlite3_column_type(stmt, 2)) {
                case SQLITE_INTEGER: record.value = static_cast<std::int64_t>(sqlite3_column_int64(stmt, 2)); break;
                case SQLITE_FLOAT: record.value = sqlite3_column_double(stmt, 2); break;
                case SQLITE_TEXT: {
                    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
                    record.value = std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 2)));
                    break;
                }
                case SQLITE_BLOB: {
                    auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 2));
                    int size = sqlite3_column_bytes(stmt, 2);
                    // For a blob of length zero SQLite returns a null pointer, which becomes an
                    // empty vector.
                    record.value = data ? PrefBytes(data, data + size) : PrefBytes();
                    break;
                }
                default: break;  // null stays monostate
            }
            // Stored directly instead of through put, so loaded rows are not marked as changes.
            rows_[t][std::move(key)] = std::move(record);
        }
        if (rc != SQLITE_DONE) {
            error = "cannot read " + std::string(kTableNames[t]) + ": " + sqlite3_errmsg(db_);
            sqlite3_finalize(stmt);
            return false;
        }
        sqlite3_finalize(stmt);
    }
    return true;
}

void PreferenceDatabase::closeDb() {
    // Statements are finalized before the connection, since sqlite3_close_v2 keeps a connection
    // alive while statements remain. The rows go as well, so a failed attempt leaves nothing
    // behind for the next one; changes not yet flushed are lost.
    for (sqlite3_stmt* stmt : statements_) sqlite3_finalize(stmt);
    statements_.clear();
    for (std::size_t t = 0; t < 2; ++t) upsert_[t] = remove_[t] = removeAll_[t] = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    for (auto& rows : rows_) rows.clear();
}

void PreferenceDatabase::setAside(const fs::path& path, const std::string& reason) {
    std::error_code ec;
    const std::string stamp = ".broken-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    fs::path aside = withSuffix(path, stamp);
    // A rename can replace an existing file, so a free name is looked for first. With time 100 the
    // names tried are ".broken-100", ".broken-100-2", ".broken-100-3" and so on; a leftover "-wal"
    // also makes a name taken.
    for (int n = 2; fs::exists(aside, ec) || fs::exists(withSuffix(aside, "-wal"), ec); ++n)
        aside = withSuffix(path, stamp + "-" + std::to_string(n));
    fs::rename(path, aside, ec);
    // Returning here leaves the side files next to the main file, which has not moved either.
    if (ec) {
        log_.error("Preferences: " + path.string() + " is damaged (" + reason + ") and cannot be moved aside (" +
                   ec.message() + ")");
        return;
    }
    // The WAL and rollback journal belong to the damaged file: keep them with it, so the kept copy
    // opens as it was, and so they are never replayed into the fresh database.
    for (const char* suffix : {"-wal", "-journal"}) {
        fs::path side = withSuffix(path, suffix);
        if (fs::exists(side, ec)) fs::rename(side, withSuffix(aside, suffix), ec);
    }
    // The "-shm" file is only an index into the WAL, which SQLite rebuilds, so it need not be
    // kept.
    fs::remove(withSuffix(path, "-shm"), ec);
    log_.error("Preferences: " + path.string() + " is damaged (" + reason + "); it is kept as " + aside.string() +
               " and a fresh store was started");
}

void PreferenceDatabase::openInMemory() {
    // No SQLite database is opened in its place: db_ stays null, rows_ serves reads and writes,
    // and flush returns false outside a Transaction.
    closeDb();
    persistent_ = false;
}

bool PreferenceDatabase::exec(const char* sql, std::string& error) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // The text is allocated by SQLite, so it is copied and then freed. On success the caller's
        // error string is left as it was.
        error = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        return false;
    }
    return true;
}

// The pointer leads into the map. Inserting other keys does not invalidate it, but erasing this
// key or clearing the table does, and a put on the same key changes the record behind it.
const PrefRecord* PreferenceDatabase::find(PrefTable table, const std::string& key) const {
    const auto& rows = rows_[index(table)];
    auto it = rows.find(key);
    return it == rows.end() ? nullptr : &it->second;
}

void PreferenceDatabase::put(PrefTable table, const std::string& key, PrefRecord record) {
    auto& rows = rows_[index(table)];
    // Type and value must both match. Putting Int 5 over Int 5 leaves nothing to write, while the
    // same value under another type is a change.
    if (auto it = rows.find(key); it != rows.end() && it->second.type == record.type && it->second.value == record.value)
        return;  // nothing changes: no flush needed
    rows[key] = std::move(record);
    dirty_[index(table)].insert(key);
}

void PreferenceDatabase::erase(PrefTable table, const std::string& key) {
    if (rows_[index(table)].erase(key) == 0) return;  // not stored, not pending: nothing to delete
    // The key stays marked although its row is gone, and that combination is what tells flush to
    // delete it. For a key put and erased between two flushes the DELETE simply matches no row.
    dirty_[index(table)].insert(key);
}

void PreferenceDatabase::clearAll() {
    for (std::size_t t = 0; t < 2; ++t) {
        rows_[t].clear();
        // Older marks are dropped because deleting all rows covers them. A put made after this
        // marks its key again and is written after that deletion.
        dirty_[t].clear();
    }
    clearPending_ = true;
}

std::vector<std::string> PreferenceDatabase::keys(PrefTable table) const {
    std::vector<std::string> out;
    for (const auto& [key, record] : rows_[index(table)]) out.push_back(key);
    return out;
}

bool PreferenceDatabase::hasPendingChanges() const {
    return clearPending_ || !dirty_[0].empty() || !dirty_[1].empty();
}

bool PreferenceDatabase::hasPendingChanges(PrefTable table) const {
    // A pending clear touches both tables, so it counts for either one.
    return clearPending_ || !dirty_[index(table)].empty();
}

bool PreferenceDatabase::flush() {
    // True means here that the request was noted, not that anything is durable. The outermost
    // Transaction flushes when it ends, and its destructor does not pass on the result.
    if (transactionDepth_ > 0) {
        flushRequested_ = true;
        return true;
    }
    flushRequested_ = false;
    if (!db_) return false;  // memory only: nothing can be made durable (logged at open)
    if (!hasPendingChanges()) return true;
    // Runs before the dirty keys are walked, so rows put by the hook are written too. The hook
    // must not call flush itself: the changes are still pending, so it would be entered again
    // without end. The observer follows, so that it sees the hook's rows.
    if (beforeFlush_) beforeFlush_();
    if (commitObserver_) commitObserver_();

    std::string error;
    // A statement must be reset before it can be bound again. Clearing the bindings also drops the
    // pointers to caller memory that the binders below leave in it.
    auto step = [&](sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) error = sqlite3_errmsg(db_);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc == SQLITE_DONE;
    };
    auto bindKey = [](sqlite3_stmt* stmt, const std::string& key) {
        // SQLITE_STATIC means SQLite does not copy the bytes. That holds because key and value
        // live in dirty_ and rows_, which stay unchanged until the statement has been stepped.
        return sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
    };
    auto bindValue = [](sqlite3_stmt* stmt, const PrefValue& value) {
        return std::visit(
            [stmt](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // The value column is NOT NULL, so an empty variant is written as a blob of length
                // zero and loads back as empty bytes, not as null.
                if constexpr (std::is_same_v<V, std::monostate>) return sqlite3_bind_zeroblob(stmt, 3, 0);
                else if constexpr (std::is_same_v<V, std::int64_t>) return sqlite3_bind_int64(stmt, 3, v);
                else if constexpr (std::is_same_v<V, double>) return sqlite3_bind_double(stmt, 3, v);
                else if constexpr (std::is_same_v<V, std::string>)
                    return sqlite3_bind_text64(stmt, 3, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
                else return sqlite3_bind_blob64(stmt, 3, v.data(), v.size(), SQLITE_STATIC);
            },
            value) == SQLITE_OK;
    };

    // IMMEDIATE takes the write lock at once, so another writer is waited for here, up to the busy
    // timeout, and not halfway through the rows.
    bool ok = exec("BEGIN IMMEDIATE", error);
    // Must come before the upserts, or rows put since clearAll would be deleted with the old ones.
    if (ok && clearPending_) ok = step(removeAll_[0]) && step(removeAll_[1]);
    for (std::size_t t = 0; ok && t < 2; ++t) {
        for (const std::string& key : dirty_[t]) {
            // The marks name keys, not operations; the map's present state decides. A key set to 1
            // and then to 2 gives one upsert with 2, and a key no longer in the map gives a
            // delete.
            auto it = rows_[t].find(key);
            if (it != rows_[t].end()) {
                ok = bindKey(upsert_[t], key) && sqlite3_bind_int(upsert_[t], 2, it->second.type) == SQLITE_OK &&
                     bindValue(upsert_[t], it->second.value);
                if (!ok) error = sqlite3_errmsg(db_);
                ok = ok && step(upsert_[t]);
            } else {
                ok = bindKey(remove_[t], key);
                if (!ok) error = sqlite3_errmsg(db_);
                ok = ok && step(remove_[t]);
            }
            if (!ok) break;
        }
    }
    if (ok) ok = exec("COMMIT", error);
    if (!ok) {
        std::string ignored;
        // Autocommit is off only while a transaction is open. If BEGIN failed, or SQLite has
        // already rolled back, there is nothing to undo; a transaction left open would make the
        // next BEGIN fail.
        if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK", ignored);
        // When a bind fails, step never runs and its cleanup is skipped, so every statement is
        // made ready for the retry here.
        for (sqlite3_stmt* stmt : statements_) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
        log_.error("Preferences: saving to " + file().string() + " failed (" + error +
                   "); the changes are kept and saved again on the next flush");
        return false;
    }
    for (auto& dirty : dirty_) dirty.clear();
    clearPending_ = false;
    // The marks are already cleared, so a row put by this hook counts as a new change and waits
    // for the next flush.
    if (afterFlush_) afterFlush_();
    return true;
}

}  // namespace bm
