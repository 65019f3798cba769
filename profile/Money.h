#pragma once
// How money is shown: the float with two decimals (as the "f2" number format rounds, halves away
// from zero) followed by " $", so a balance of 1 reads "1.00 $".
#include <string>

namespace bm {

struct Money {
    static constexpr const char* kSuffix = " $";
    // The value with exactly two decimals ("f2").
    static std::string f2(float value);
    // f2 followed by " $".
    static std::string format(float value);
};

}  // namespace bm
