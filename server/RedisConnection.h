#pragma once
// One blocking connection to Redis (hiredis) with bounded connect and command timeouts, used only
// by the room directory's own thread. Commands are always sent as argument vectors, never built
// as text, so no value can change what a command does.
//
// Any I/O error or timeout closes the connection; the caller reconnects when it wants to.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct redisContext;

namespace bm::server {

struct RedisReply {
    enum class Type : std::uint8_t { Nil, String, Integer, Array, Status, Error };
    Type type = Type::Nil;
    std::string str;           // String, Status, Error
    long long integer = 0;     // Integer
    std::vector<RedisReply> elements;  // Array
    bool isString() const { return type == Type::String; }
};

class RedisConnection {
public:
    // Parses "redis://HOST[:PORT]" (port 6379 by default); false with `error` set otherwise.
    static bool parseUrl(const std::string& url, std::string& host, int& port, std::string* error);

    RedisConnection(std::string host, int port, int timeoutMs);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    // Connects (within the timeout) unless connected; false with error() set.
    bool connect();
    bool connected() const { return ctx_ != nullptr; }
    void close();

    // One command; nullopt when the connection failed (it is closed then, error() says why).
    // A Redis error reply is a reply of type Error, the connection stays.
    std::optional<RedisReply> command(const std::vector<std::string>& argv);
    // Several commands sent at once and their replies in order; nullopt as for command().
    std::optional<std::vector<RedisReply>> pipeline(const std::vector<std::vector<std::string>>& commands);

    const std::string& error() const { return error_; }
    std::string endpoint() const { return host_ + ":" + std::to_string(port_); }

private:
    bool append(const std::vector<std::string>& argv);
    std::optional<RedisReply> read();
    void failed(const char* what);

    std::string host_;
    int port_;
    int timeoutMs_;
    redisContext* ctx_ = nullptr;
    std::string error_;
};

}  // namespace bm::server
