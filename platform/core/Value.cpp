/*
 * Renders a Value as readable text; valueToString goes through the stream operator, so both give
 * the same output.
 */
#include "platform/core/Value.h"

#include <sstream>

namespace bm {

// Relies on ValueType listing its names in the same order as the variant's alternatives, since
// valueType casts the index. A number outside the enum falls through to "?".
const char* valueTypeName(ValueType t) {
    switch (t) {
        case ValueType::None: return "none";
        case ValueType::Bool: return "bool";
        case ValueType::Int: return "int";
        case ValueType::Float: return "float";
        case ValueType::Double: return "double";
        case ValueType::String: return "string";
        case ValueType::Vector3: return "vector3";
        case ValueType::Quaternion: return "quaternion";
        case ValueType::Player: return "player";
    }
    return "?";
}

std::string valueToString(const Value& v) {
    std::ostringstream os;
    os << v;
    return os.str();
}

std::ostream& operator<<(std::ostream& os, const Value& v) {
    std::visit(
        [&](const auto& x) {
            using U = std::decay_t<decltype(x)>;
            // Special cases come first: a bool would otherwise print as 1 or 0, and a player
            // prints as its object address, which shows identity only.
            if constexpr (std::is_same_v<U, NoValue>) os << "none";
            else if constexpr (std::is_same_v<U, bool>) os << (x ? "true" : "false");
            else if constexpr (std::is_same_v<U, PlayerRef>) os << "player@" << static_cast<const void*>(x.get());
            else os << x;
        },
        v);
    return os;
}

}  // namespace bm
