/*
 * Turns a profile into one comparable line: plain values come straight from the database records,
 * while secure ones go through SecureStore's getters, with the type in the database record
 * choosing which. Keys are sorted within both sections, so equal contents give equal text whatever
 * order the database lists them in, and callers can compare snapshots as strings.
 */
#include "tests/crash/ProfileSnapshot.h"

#include <algorithm>
#include <cstdio>
#include <variant>
#include <vector>

#include "platform/store/PreferenceDatabase.h"
#include "platform/store/SecureStore.h"

namespace bm::test {

namespace {

std::string escape(const std::string& text) {
    std::string out;
    // Unsigned, so that a byte above 0x7F prints as two hex digits and fits in `hex`. '%' is
    // escaped too, which keeps values distinct: "a b" gives a%20b, while "a%20b" gives a%2520b.
    for (unsigned char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string plainValue(const PrefRecord& r) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::int64_t>) return std::to_string(v);
            else if constexpr (std::is_same_v<V, double>) {
                char text[64];
                // Nine significant digits tell any two floats apart; doubles that differ only
                // beyond them read the same.
                std::snprintf(text, sizeof text, "%.9g", v);
                return text;
            } else if constexpr (std::is_same_v<V, std::string>) return v;
            else return "?";
        },
        r.value);
}

}  // namespace

std::string profileSnapshot(PreferenceDatabase& db, SecureStore& secure) {
    std::string out = "p:";
    std::vector<std::string> keys = db.keys(PrefTable::Plain);
    std::sort(keys.begin(), keys.end());
    for (const std::string& key : keys) out += escape(key) + "=" + escape(plainValue(*db.find(PrefTable::Plain, key))) + ";";
    out += "|s:";
    keys = db.keys(PrefTable::Secure);
    std::sort(keys.begin(), keys.end());
    for (const std::string& key : keys) {
        if (key == SecureStore::kManifestKey) continue;
        std::string value;
        switch (static_cast<PrefType>(db.find(PrefTable::Secure, key)->type)) {
            // An unlikely fallback, so that it is not mistaken for a stored 0.
            case PrefType::Int: value = std::to_string(secure.GetInt(key, -999999)); break;
            case PrefType::Float: {
                char text[64];
                std::snprintf(text, sizeof text, "%.9g", static_cast<double>(secure.GetFloat(key, -999999.0f)));
                value = text;
                break;
            }
            // The t keeps the text 5 apart from the integer 5.
            case PrefType::Text: value = "t" + secure.GetString(key, "<default>"); break;
            default: value = "<bad type>"; break;
        }
        out += escape(key) + "=" + escape(value) + ";";
    }
    return out;
}

}  // namespace bm::test
