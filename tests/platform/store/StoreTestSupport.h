#pragma once
// Small helpers shared by the store tests: a temporary profile directory and a way to edit the
// profile database from outside the engine, the way a player with the sqlite3 tool would.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/SecureStore.h"

namespace bm::test {

class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/bm-store-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!::mkdtemp(buffer.data())) std::abort();
        path_ = buffer.data();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline DeviceKey testKey(unsigned char seed) {
    DeviceKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(seed + i * 7);
    return key;
}

inline SecureStoreOptions keyOptions(unsigned char seed) {
    SecureStoreOptions options;
    options.deviceKey = testKey(seed);
    options.readEnvironment = false;
    return options;
}

inline SecureStoreOptions keyFileOptions() {
    SecureStoreOptions options;
    options.readEnvironment = false;
    return options;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs `sql` on the database file with /usr/bin/sqlite3 (started without a shell) and returns its
// output, or nothing when it failed. Where the tool is not installed the same SQL runs through a
// separate SQLite connection, which edits the file just as the tool would.
inline std::optional<std::string> runSqlite(const std::filesystem::path& db, const std::string& sql) {
    const char* tool = "/usr/bin/sqlite3";
    if (::access(tool, X_OK) == 0) {
        int out[2];
        if (::pipe(out) != 0) return std::nullopt;
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::string file = db.string();
            char* argv[] = {const_cast<char*>("sqlite3"), const_cast<char*>("-batch"), const_cast<char*>(file.c_str()),
                            const_cast<char*>(sql.c_str()), nullptr};
            ::execv(tool, argv);
            ::_exit(127);
        }
        ::close(out[1]);
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
        ::close(out[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
        return text;
    }
    sqlite3* handle = nullptr;
    if (sqlite3_open(db.c_str(), &handle) != SQLITE_OK) {
        sqlite3_close(handle);
        return std::nullopt;
    }
    std::string text;
    auto collect = [](void* sink, int columns, char** values, char**) {
        auto* s = static_cast<std::string*>(sink);
        for (int i = 0; i < columns; ++i) *s += std::string(i ? "|" : "") + (values[i] ? values[i] : "");
        *s += "\n";
        return 0;
    };
    int rc = sqlite3_exec(handle, sql.c_str(), collect, &text, nullptr);
    sqlite3_close(handle);
    if (rc != SQLITE_OK) return std::nullopt;
    return text;
}

}  // namespace bm::test
