#pragma once
// Named messages: components register the messages and remote calls they answer with typed
// handlers, and senders pass Values that the registry converts to the declared parameter types.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Value.h"

namespace bm {

class Component;

enum class SendMessageOptions { DontRequireReceiver, RequireReceiver };

// Result of delivering a message to one handler.
enum class CallResult { Called, BadArguments };

struct MessageHandler {
    std::string name;
    std::size_t arity = 0;
    // Calls the handler on `self`; on a conversion failure writes the reason and does not call.
    std::function<CallResult(Component& self, std::span<const Value> args, std::string& why)> call;
};

namespace detail {

template <typename T>
using Param = std::remove_cvref_t<T>;

template <typename C, typename R, typename... A, std::size_t... I>
CallResult callWithValues(C& self, R (C::*fn)(A...), std::span<const Value> args, std::string& why,
                          std::index_sequence<I...>) {
    (void)args;
    (void)why;
    std::tuple<std::optional<Param<A>>...> converted;
    bool ok = true;
    (void)ok;
    (([&] {
         if (!ok) return;
         if (I >= args.size()) {
             // A missing trailing argument reads as the parameter's default value.
             std::get<I>(converted) = Param<A>{};
             return;
         }
         std::get<I>(converted) = valueAs<Param<A>>(args[I]);
         if (!std::get<I>(converted)) {
             ok = false;
             why = "argument " + std::to_string(I + 1) + " is " + valueTypeName(valueType(args[I]));
         }
     }()),
     ...);
    if (!ok) return CallResult::BadArguments;
    (self.*fn)(std::move(*std::get<I>(converted))...);
    return CallResult::Called;
}

}  // namespace detail

template <typename C, typename R, typename... A>
MessageHandler makeHandler(std::string name, R (C::*fn)(A...)) {
    MessageHandler h;
    h.name = std::move(name);
    h.arity = sizeof...(A);
    h.call = [fn](Component& self, std::span<const Value> args, std::string& why) {
        return detail::callWithValues(static_cast<C&>(self), fn, args, why, std::index_sequence_for<A...>{});
    };
    return h;
}

}  // namespace bm
