#pragma once
// The push-messaging kit: a registration token for this device and the messages sent to it.
// Handlers may be added from any thread; they are called on the App's main thread.
#include <functional>
#include <map>
#include <string>

#include "platform/kits/Kit.h"

namespace bm {

struct PushMessage {
    std::string from;  // the sender
    std::string messageId;
    std::string title;
    std::string body;
    std::map<std::string, std::string> data;
};

class PushMessaging : public Kit {
public:
    using TokenHandler = std::function<void(const std::string& token)>;
    using MessageHandler = std::function<void(const PushMessage& message)>;

    // A new token handler hears the current token at the next frame.
    virtual void addTokenReceivedHandler(TokenHandler handler) = 0;
    virtual void addMessageReceivedHandler(MessageHandler handler) = 0;
    virtual std::size_t handlerCount() const = 0;
};

}  // namespace bm
