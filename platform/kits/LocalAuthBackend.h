#pragma once
// The server side shared by the local game services and the local account service: it issues
// one-time server-side access codes for a signed-in player and redeems each code once. Used from
// the main thread (issue) and the account sign-in worker (redeem), so it locks.
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace bm {

class Random;

class LocalAuthBackend {
public:
    struct Identity {
        std::string playerId;
        std::string displayName;
    };

    std::string issueCode(const Identity& who, Random& random);
    // The identity behind an unused code; the code is spent either way.
    std::optional<Identity> redeem(const std::string& code);
    std::size_t outstandingCodes() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Identity> codes_;
};

}  // namespace bm
