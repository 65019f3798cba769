#include "profile/Money.h"

#include <cmath>
#include <cstdio>

#include "platform/store/SecureStore.h"
#include "services/StoreKeys.h"

namespace bm {

namespace {
// Far beyond any balance the game can pay out, and well inside what a float holds to the cent.
constexpr std::int64_t kMaxCents = 100'000'000;
}  // namespace

std::int64_t Money::toCents(float value) {
    if (!std::isfinite(value)) return 0;
    double cents = std::round(static_cast<double>(value) * 100.0);
    if (cents > kMaxCents) return kMaxCents;
    if (cents < -kMaxCents) return -kMaxCents;
    return static_cast<std::int64_t>(cents);
}

float Money::fromCents(std::int64_t cents) { return static_cast<float>(static_cast<double>(cents) / 100.0); }

std::string Money::f2(float value) {
    // Round to cents first so printf's tie rule never decides a shown half cent.
    double rounded = static_cast<double>(toCents(value)) / 100.0;
    if (rounded == 0.0) rounded = 0.0;  // no "-0.00"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", rounded);
    return buf;
}

std::string Money::format(float value) { return f2(value) + kSuffix; }

float Money::balance(SecureStore& store) { return fromCents(toCents(store.GetFloat(keys::Balance2))); }

void Money::credit(SecureStore& store, float amount) {
    store.SetFloat(keys::Balance2, fromCents(toCents(store.GetFloat(keys::Balance2)) + toCents(amount)));
}

bool Money::debit(SecureStore& store, float price) {
    const std::int64_t cost = toCents(price);
    const std::int64_t held = toCents(store.GetFloat(keys::Balance2));
    if (cost <= 0 || held < cost) return false;
    store.SetFloat(keys::Balance2, fromCents(held - cost));
    return true;
}

}  // namespace bm
