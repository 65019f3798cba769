#pragma once
// Push messaging on a desktop: a random registration token made when the kit starts, and messages
// handed in through deliver() (from tests, tools or a local relay), from any thread. Handlers and
// messages cross threads through a locked queue that frame() drains on the main thread.
#include <mutex>
#include <vector>

#include "platform/kits/PushMessaging.h"

namespace bm {

class Random;

class LocalPushMessaging : public PushMessaging {
public:
    explicit LocalPushMessaging(Random& random);

    void addTokenReceivedHandler(TokenHandler handler) override;
    void addMessageReceivedHandler(MessageHandler handler) override;
    std::size_t handlerCount() const override;

    // A message arriving for this device; handlers hear it at the next frame. Messages that
    // arrive while nobody listens are kept until a message handler is added.
    void deliver(PushMessage message);
    // A new token (as when the service rotates it); every token handler hears it.
    void rotateToken(Random& random);
    std::string token() const;

    void frame(App& app) override;

private:
    mutable std::mutex mutex_;
    std::string token_;
    std::vector<TokenHandler> tokenHandlers_;
    std::vector<MessageHandler> messageHandlers_;
    std::vector<std::size_t> tokenPendingFor_;  // handler indices that have not heard the token
    std::vector<PushMessage> inbox_;
};

}  // namespace bm
