#pragma once
// Strings that other players see (nicknames, room names) are cleaned before the server keeps or
// relays them: control characters (C0, DEL, C1) and bytes that are no UTF-8 are removed, and the
// result is cut to a number of characters, never inside one.
#include <cstddef>
#include <string>

namespace bm::server {

std::string cleanShownText(const std::string& text, std::size_t maxCharacters);

}  // namespace bm::server
