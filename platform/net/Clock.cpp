/*
 * Supplies a callable that returns the steady clock's reading in fractional seconds.
 */
#include "platform/net/Clock.h"

#include <chrono>

namespace bm::net {

Clock steadyClock() {
    return [] {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
}

}  // namespace bm::net
