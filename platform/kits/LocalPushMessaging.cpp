/*
 * Producers append to lists guarded by mutex_, and frame() takes what is due under the lock, then
 * calls the handlers without it. A token is announced once to each handler, while a message goes
 * to all message handlers registered when the frame collects it.
 */
#include "platform/kits/LocalPushMessaging.h"

#include "platform/core/Random.h"

namespace bm {

namespace {
std::string makeToken(Random& random) {
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
    std::string token;
    // The alphabet has 64 characters, so index 63 is its last.
    for (int i = 0; i < 152; ++i) token += alphabet[random.RangeInt(0, 63)];
    return token;
}
}  // namespace

LocalPushMessaging::LocalPushMessaging(Random& random) : token_(makeToken(random)) {}

void LocalPushMessaging::addTokenReceivedHandler(TokenHandler handler) {
    std::lock_guard lock(mutex_);
    tokenHandlers_.push_back(std::move(handler));
    // Queues the current token for the new handler alone. Handlers are only ever appended, so a
    // stored index stays valid.
    tokenPendingFor_.push_back(tokenHandlers_.size() - 1);
}

void LocalPushMessaging::addMessageReceivedHandler(MessageHandler handler) {
    std::lock_guard lock(mutex_);
    messageHandlers_.push_back(std::move(handler));
}

std::size_t LocalPushMessaging::handlerCount() const {
    std::lock_guard lock(mutex_);
    return tokenHandlers_.size() + messageHandlers_.size();
}

void LocalPushMessaging::deliver(PushMessage message) {
    std::lock_guard lock(mutex_);
    inbox_.push_back(std::move(message));
}

void LocalPushMessaging::rotateToken(Random& random) {
    std::string token = makeToken(random);
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
    // Cleared first so a handler still waiting is not listed twice: with two handlers and {1}
    // pending, the result is {0, 1}.
    tokenPendingFor_.clear();
    for (std::size_t i = 0; i < tokenHandlers_.size(); ++i) tokenPendingFor_.push_back(i);
}

std::string LocalPushMessaging::token() const {
    std::lock_guard lock(mutex_);
    return token_;
}

void LocalPushMessaging::frame(App&) {
    // Copy under the lock, call outside it: a handler may add handlers or deliver messages.
    std::vector<TokenHandler> tokenCalls;
    std::vector<MessageHandler> messageHandlers;
    std::vector<PushMessage> messages;
    std::string token;
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i : tokenPendingFor_) tokenCalls.push_back(tokenHandlers_[i]);
        tokenPendingFor_.clear();
        token = token_;
        if (!messageHandlers_.empty()) {
            // The swap empties the inbox, so a message delivered by a handler waits for the next
            // frame.
            messages.swap(inbox_);
            messageHandlers = messageHandlers_;
        }
    }
    for (auto& h : tokenCalls) h(token);
    for (auto& m : messages)
        for (auto& h : messageHandlers) h(m);
}

}  // namespace bm
