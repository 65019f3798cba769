#pragma once
// The account service: signs the player in with a credential from another platform. The answer
// may arrive on a worker thread: its handler must touch only the kits and the log.
#include <functional>
#include <string>

#include "platform/kits/Kit.h"

namespace bm {

struct AuthCredential {
    std::string provider;  // "playgames.google.com" for a game-services server-side access code
    std::string secret;    // never logged

    static AuthCredential gameServices(std::string serverAuthCode) {
        return AuthCredential{"playgames.google.com", std::move(serverAuthCode)};
    }
};

struct AccountUser {
    std::string displayName;
    std::string userId;
};

struct AccountSignInResult {
    bool cancelled = false;
    bool faulted = false;
    std::string error;  // when faulted
    AccountUser user;   // when neither
};

class AccountAuth : public Kit {
public:
    virtual void signInWithCredentialAsync(AuthCredential credential, std::function<void(const AccountSignInResult&)> done) = 0;
};

}  // namespace bm
