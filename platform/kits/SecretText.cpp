#include "platform/kits/SecretText.h"

namespace bm {

std::string redactSecret(std::string_view secret) {
    // Short values would be given away by their tail, so they are hidden completely.
    if (secret.size() < 16) return "[redacted]";
    return "[redacted ..." + std::string(secret.substr(secret.size() - 4)) + "]";
}

}  // namespace bm
