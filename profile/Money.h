#pragma once
// Money ("Balance2", a float in the tamper-resistant store) is counted in whole cents: every
// change reads the stored float, rounds it to cents, adds or takes whole cents and stores the
// result, so no float drift builds up (5,000 rewards of 0.20 on 1.00 make exactly 1001.00) and a
// price is covered only by a balance of at least as many cents. The stored type stays a float, so
// existing profiles load as they are. Every screen shows money through format().
#include <cstdint>
#include <string>

namespace bm {

class SecureStore;

struct Money {
    static constexpr const char* kSuffix = " $";
    // The value with exactly two decimals ("f2").
    static std::string f2(float value);
    // f2 followed by " $".
    static std::string format(float value);

    // A float amount in whole cents, rounded to the nearest (halves away from zero); a value that
    // is not finite counts as 0 (an edited or broken number is never money).
    static std::int64_t toCents(float value);
    static float fromCents(std::int64_t cents);

    // The stored balance, rounded to cents.
    static float balance(SecureStore& store);
    // Adds `amount` (rounded to cents) to the stored balance.
    static void credit(SecureStore& store, float amount);
    // Takes `price` from the stored balance when the balance covers it; false (and nothing
    // changed) when it does not, or when the price is not a positive amount of cents.
    static bool debit(SecureStore& store, float price);
};

}  // namespace bm
