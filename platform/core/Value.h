#pragma once
// The small variant that named messages, remote calls and property tables carry.
// Handlers declare typed parameters; valueAs<T> is the one place where a Value is converted,
// with the numeric widening and narrowing that senders rely on (a bullet sends an int damage to a
// handler that takes a float).
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace bm {

namespace net {
class Player;
}

// A player of the room as seen by one client: the client's own object for that player, so two
// references to the same player compare equal by identity.
using PlayerRef = std::shared_ptr<net::Player>;

struct NoValue {
    bool operator==(const NoValue&) const = default;
};

using Value = std::variant<NoValue, bool, std::int32_t, float, double, std::string, Vector3, Quaternion, PlayerRef>;

enum class ValueType : std::uint8_t { None, Bool, Int, Float, Double, String, Vector3, Quaternion, Player };

inline ValueType valueType(const Value& v) { return static_cast<ValueType>(v.index()); }
const char* valueTypeName(ValueType t);

inline bool isNone(const Value& v) { return v.index() == 0; }

// Converts a Value to T when that is meaningful; nullopt otherwise.
template <typename T>
std::optional<T> valueAs(const Value& v) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, Value>) {
        return v;
    } else if constexpr (std::is_same_v<U, bool>) {
        if (auto p = std::get_if<bool>(&v)) return *p;
        if (auto p = std::get_if<std::int32_t>(&v)) return *p != 0;
        return std::nullopt;
    } else if constexpr (std::is_integral_v<U>) {
        if (auto p = std::get_if<std::int32_t>(&v)) return static_cast<U>(*p);
        if (auto p = std::get_if<float>(&v)) return static_cast<U>(*p);
        if (auto p = std::get_if<double>(&v)) return static_cast<U>(*p);
        if (auto p = std::get_if<bool>(&v)) return static_cast<U>(*p);
        return std::nullopt;
    } else if constexpr (std::is_floating_point_v<U>) {
        if (auto p = std::get_if<float>(&v)) return static_cast<U>(*p);
        if (auto p = std::get_if<double>(&v)) return static_cast<U>(*p);
        if (auto p = std::get_if<std::int32_t>(&v)) return static_cast<U>(*p);
        return std::nullopt;
    } else if constexpr (std::is_same_v<U, std::string>) {
        if (auto p = std::get_if<std::string>(&v)) return *p;
        return std::nullopt;
    } else if constexpr (std::is_same_v<U, Vector3> || std::is_same_v<U, Quaternion> || std::is_same_v<U, PlayerRef>) {
        if (auto p = std::get_if<U>(&v)) return *p;
        return std::nullopt;
    } else {
        static_assert(!sizeof(U*), "unsupported Value conversion");
    }
}

// Builds a Value from a C++ value (ints of any width become int32, const char* a string).
template <typename T>
Value toValue(T&& x) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, Value>) return x;
    else if constexpr (std::is_same_v<U, bool>) return Value{x};
    else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) return Value{static_cast<std::int32_t>(x)};
    else if constexpr (std::is_same_v<U, float>) return Value{x};
    else if constexpr (std::is_same_v<U, double>) return Value{x};
    else if constexpr (std::is_convertible_v<T, std::string>) return Value{std::string(std::forward<T>(x))};
    else return Value{std::forward<T>(x)};
}

std::string valueToString(const Value& v);
std::ostream& operator<<(std::ostream& os, const Value& v);

}  // namespace bm
