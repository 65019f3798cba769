/*
 * Talks to Redis through one blocking hiredis context, opened on first use. A command is queued by
 * append() and its answer collected by read(), singly or as a pipeline. When an open connection
 * fails, failed() notes the reason and closes it, so the next command connects afresh. An error
 * answered by Redis itself is not such a failure: it comes back as a reply of type Error and the
 * connection stays open.
 */
#include "server/RedisConnection.h"

#include <hiredis/hiredis.h>

#include <sys/time.h>

namespace bm::server {

namespace {

// 1500 ms becomes 1 s and 500000 microseconds; the remainder keeps tv_usec below one million, as a
// timeval requires.
timeval toTimeval(int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    return tv;
}

// Makes a deep copy, nested arrays included, so the hiredis reply can be freed right after. Text
// is copied by length, which keeps zero bytes in binary records. Types not listed here become Nil.
RedisReply convert(const redisReply* r) {
    RedisReply out;
    switch (r->type) {
        case REDIS_REPLY_STRING: out.type = RedisReply::Type::String; break;
        case REDIS_REPLY_STATUS: out.type = RedisReply::Type::Status; break;
        case REDIS_REPLY_ERROR: out.type = RedisReply::Type::Error; break;
        case REDIS_REPLY_INTEGER: out.type = RedisReply::Type::Integer; break;
        case REDIS_REPLY_ARRAY: out.type = RedisReply::Type::Array; break;
        default: out.type = RedisReply::Type::Nil; break;
    }
    if (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS || r->type == REDIS_REPLY_ERROR)
        out.str.assign(r->str, r->len);
    if (r->type == REDIS_REPLY_INTEGER) out.integer = r->integer;
    if (r->type == REDIS_REPLY_ARRAY) {
        out.elements.reserve(r->elements);
        for (std::size_t i = 0; i < r->elements; ++i) out.elements.push_back(convert(r->element[i]));
    }
    return out;
}

}  // namespace

// host and port are written only on success. After the scheme, "cache:7000/" gives host "cache"
// and port 7000, while "cache" alone keeps 6379.
bool RedisConnection::parseUrl(const std::string& url, std::string& host, int& port, std::string* error) {
    auto bad = [&](const std::string& why) {
        if (error) *error = "bad directory address '" + url + "': " + why + " (expected redis://HOST:PORT)";
        return false;
    };
    const std::string scheme = "redis://";
    if (url.rfind(scheme, 0) != 0) return bad("not a redis:// address");
    std::string rest = url.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    std::string h = rest;
    int p = 6379;
    // Splits at the last colon; an earlier one stays in the host part and is refused by the
    // character check below, as are user names and paths.
    auto colon = rest.rfind(':');
    if (colon != std::string::npos) {
        h = rest.substr(0, colon);
        std::string digits = rest.substr(colon + 1);
        // Five digits at most keep the sum below 100000, so it cannot overflow; the range check
        // then refuses 0 and 65536 to 99999.
        if (digits.empty() || digits.size() > 5) return bad("bad port");
        p = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return bad("bad port");
            p = p * 10 + (c - '0');
        }
        if (p < 1 || p > 65535) return bad("port out of range");
    }
    if (h.empty() || h.size() > 253) return bad("no host");
    for (char c : h)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return bad("bad host name");
    host = h;
    port = p;
    return true;
}

RedisConnection::RedisConnection(std::string host, int port, int timeoutMs)
    : host_(std::move(host)), port_(port), timeoutMs_(timeoutMs) {}

RedisConnection::~RedisConnection() { close(); }

void RedisConnection::close() {
    if (ctx_) redisFree(ctx_);
    ctx_ = nullptr;
}

void RedisConnection::failed(const char* what) {
    // The text has to be built before close(), because errstr lives inside the context that
    // close() frees.
    error_ = std::string(what) + " " + endpoint() + ": " + (ctx_ && ctx_->errstr[0] ? ctx_->errstr : "no reply");
    close();
}

bool RedisConnection::connect() {
    if (ctx_) return true;
    ctx_ = redisConnectWithTimeout(host_.c_str(), port_, toTimeval(timeoutMs_));
    if (!ctx_) {
        error_ = "cannot allocate a Redis connection";
        return false;
    }
    // hiredis reports a failed connect through a context with err set, so that context still has
    // to be freed, which failed() does.
    if (ctx_->err) {
        failed("cannot connect to Redis at");
        return false;
    }
    // The timeout above covers connecting; this one covers later reads and writes, so a silent
    // server cannot block the caller forever.
    if (redisSetTimeout(ctx_, toTimeval(timeoutMs_)) != REDIS_OK) {
        failed("cannot set the timeout of Redis at");
        return false;
    }
    error_.clear();
    return true;
}

// Needs an open context. The pointers refer into argv only during the call, as hiredis formats the
// command into its own buffer; the explicit lengths let arguments hold any bytes.
bool RedisConnection::append(const std::vector<std::string>& argv) {
    std::vector<const char*> args;
    std::vector<std::size_t> lens;
    args.reserve(argv.size());
    lens.reserve(argv.size());
    for (auto& a : argv) {
        args.push_back(a.data());
        lens.push_back(a.size());
    }
    if (redisAppendCommandArgv(ctx_, static_cast<int>(args.size()), args.data(), lens.data()) != REDIS_OK) {
        failed("lost Redis at");
        return false;
    }
    return true;
}

std::optional<RedisReply> RedisConnection::read() {
    void* raw = nullptr;
    // Sends whatever is still queued, then waits for one reply. After an error here hiredis cannot
    // reuse the context, hence the close in failed().
    if (redisGetReply(ctx_, &raw) != REDIS_OK || raw == nullptr) {
        failed("lost Redis at");
        return std::nullopt;
    }
    RedisReply out = convert(static_cast<redisReply*>(raw));
    freeReplyObject(raw);
    return out;
}

// A command that fails is not sent again, and Redis may or may not have run it.
std::optional<RedisReply> RedisConnection::command(const std::vector<std::string>& argv) {
    if (!ctx_ && !connect()) return std::nullopt;
    if (!append(argv)) return std::nullopt;
    return read();
}

// Queues all commands before reading, so they share a round trip, and reply i answers command i.
// If the connection fails midway the replies already read are dropped, though their commands have
// run.
std::optional<std::vector<RedisReply>> RedisConnection::pipeline(const std::vector<std::vector<std::string>>& commands) {
    if (!ctx_ && !connect()) return std::nullopt;
    std::vector<RedisReply> replies;
    replies.reserve(commands.size());
    for (auto& c : commands)
        if (!append(c)) return std::nullopt;
    // Exactly one reply is read per command; one left over would be taken for the answer to the
    // next command.
    for (std::size_t i = 0; i < commands.size(); ++i) {
        auto r = read();
        if (!r) return std::nullopt;
        replies.push_back(std::move(*r));
    }
    return replies;
}

}  // namespace bm::server
