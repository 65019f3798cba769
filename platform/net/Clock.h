#pragma once
// Where the room service reads the time. Real programs use the steady clock; tests over the
// in-memory transport pass the network's virtual clock so that runs are deterministic.
#include <functional>

namespace bm::net {

// Seconds from an arbitrary origin; must never go backwards.
using Clock = std::function<double()>;

// Seconds of the process's steady clock.
Clock steadyClock();

}  // namespace bm::net
