/*
 * Keeps a map from random codes to player identities; redeem() finds and erases an entry under one
 * lock, so two threads presenting the same code cannot both get the identity.
 */
#include "platform/kits/LocalAuthBackend.h"

#include "platform/core/Random.h"

namespace bm {

std::string LocalAuthBackend::issueCode(const Identity& who, Random& random) {
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string code = "4/";
    // The alphabet has 62 characters, so index 61 is its last.
    for (int i = 0; i < 40; ++i) code += alphabet[random.RangeInt(0, 61)];
    std::lock_guard lock(mutex_);
    codes_[code] = who;
    return code;
}

std::optional<LocalAuthBackend::Identity> LocalAuthBackend::redeem(const std::string& code) {
    std::lock_guard lock(mutex_);
    auto it = codes_.find(code);
    if (it == codes_.end()) return std::nullopt;
    Identity who = it->second;
    codes_.erase(it);
    return who;
}

std::size_t LocalAuthBackend::outstandingCodes() const {
    std::lock_guard lock(mutex_);
    return codes_.size();
}

}  // namespace bm
