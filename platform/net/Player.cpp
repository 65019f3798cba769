/*
 * Looks up one property and returns a copy, or NoValue.
 */
#include "platform/net/Player.h"

namespace bm::net {

Value Player::property(const std::string& key) const {
    auto it = properties_.find(key);
    return it == properties_.end() ? Value{NoValue{}} : it->second;
}

}  // namespace bm::net
