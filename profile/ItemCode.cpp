/*
 * Both readers split the text at "-" and convert the parts with the same strict helper. They
 * differ in what they do with a bad part: one puts 0 in its place, the other rejects the whole
 * text.
 */
#include "profile/ItemCode.h"

#include <charconv>
#include <vector>

namespace bm {

namespace {

std::vector<std::string_view> split(std::string_view text, bool dropEmpty) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Using <= lets a trailing "-" yield a last empty part, so "1-2-" has three parts and "" has
    // one.
    while (start <= text.size()) {
        std::size_t end = text.find('-', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view part = text.substr(start, end - start);
        if (!part.empty() || !dropEmpty) parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

std::optional<int> decimal(std::string_view part) {
    int v = 0;
    if (part.empty()) return std::nullopt;
    auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    // from_chars stops at the first character it cannot use, so the end check is what rejects
    // "12a". Overflow is reported through ec.
    if (ec != std::errc() || p != part.data() + part.size()) return std::nullopt;
    return v;
}

}  // namespace

std::string ItemCode::format(int caseIndex, int tier, int item) {
    return std::to_string(caseIndex) + "-" + std::to_string(tier) + "-" + std::to_string(item);
}

ItemCode ItemCode::parseLenient(std::string_view text) {
    // Dropping empty parts shifts later ones left: "7--3" reads as 7, 3, 0, while parse rejects
    // it.
    auto parts = split(text, true);
    auto at = [&](std::size_t i) { return i < parts.size() ? decimal(parts[i]).value_or(0) : 0; };
    return {at(0), at(1), at(2)};
}

std::optional<ItemCode> ItemCode::parse(std::string_view text) {
    auto parts = split(text, false);
    if (parts.size() != 3) return std::nullopt;
    auto c = decimal(parts[0]), t = decimal(parts[1]), i = decimal(parts[2]);
    if (!c || !t || !i) return std::nullopt;
    return ItemCode{*c, *t, *i};
}

}  // namespace bm
