#pragma once
// Tamper-resistant in-memory values. The value is kept XOR-masked with a random key that changes
// on every write, so a memory scanner never finds it as written, plus a plain decoy copy that
// such a scanner does find. Reading unmasks the value and compares it with the decoy: if either
// was edited, the bound CheatDetector is told (once per edit, as the decoy is then brought back in
// line) and the unmasked value is returned. An unbound value reports nowhere but behaves the same.
// The detector must outlive the values bound to it. Main thread only.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/store/CheatDetector.h"

namespace bm {

namespace detail {
// Fills `out` with random bytes from libsodium (initialised on first use).
void secureRandomBytes(void* out, std::size_t size);
}  // namespace detail

template <typename T>
class SecureValue {
    static_assert(std::is_arithmetic_v<T>, "SecureValue holds a number or a bool");
    using Bits = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                    std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
    static_assert(sizeof(Bits) == sizeof(T), "unsupported size");

public:
    SecureValue() : SecureValue(T{}) {}
    SecureValue(T value, CheatDetector* detector = nullptr) : detector_(detector) { store(value); }  // NOLINT: implicit on purpose
    SecureValue(const SecureValue& other) : detector_(other.detector_) { store(other.get()); }

    // Assignment copies the value only; a bound value keeps its own detector.
    SecureValue& operator=(const SecureValue& other) {
        if (this != &other) {
            if (!detector_) detector_ = other.detector_;
            store(other.get());
        }
        return *this;
    }
    SecureValue& operator=(T value) {
        store(value);
        return *this;
    }

    void bind(CheatDetector& detector) { detector_ = &detector; }
    CheatDetector* detector() const { return detector_; }

    T get() const {
        Bits raw = masked_ ^ mask_;
        T value = fromBits(raw);
        if (raw != toBits(decoy_)) {
            if (detector_) detector_->report("a tamper-resistant value was changed in memory");
            // Bring both copies back in line so one edit is reported once, not on every read.
            masked_ = toBits(value) ^ mask_;
            decoy_ = value;
        }
        return value;
    }
    operator T() const { return get(); }  // NOLINT: reads like the plain type on purpose

    SecureValue& operator++() requires(!std::is_same_v<T, bool>) { return *this = static_cast<T>(get() + 1); }
    SecureValue& operator--() requires(!std::is_same_v<T, bool>) { return *this = static_cast<T>(get() - 1); }
    T operator++(int) requires(!std::is_same_v<T, bool>) {
        T old = get();
        store(static_cast<T>(old + 1));
        return old;
    }
    T operator--(int) requires(!std::is_same_v<T, bool>) {
        T old = get();
        store(static_cast<T>(old - 1));
        return old;
    }
    SecureValue& operator+=(T delta) requires(!std::is_same_v<T, bool>) { return *this = static_cast<T>(get() + delta); }
    SecureValue& operator-=(T delta) requires(!std::is_same_v<T, bool>) { return *this = static_cast<T>(get() - delta); }

    // Test hooks that play a memory editor: one flips a bit of the masked value, the other
    // writes over the decoy the way a scanner that found it would.
    void debugCorruptForTest() { masked_ ^= Bits{1}; }
    void debugSetDecoyForTest(T value) { decoy_ = value; }

private:
    static Bits toBits(T value) {
        if constexpr (std::is_same_v<T, bool>) {
            return value ? Bits{1} : Bits{0};
        } else {
            Bits bits;
            std::memcpy(&bits, &value, sizeof bits);
            return bits;
        }
    }
    static T fromBits(Bits bits) {
        if constexpr (std::is_same_v<T, bool>) {
            return bits != 0;
        } else {
            T value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
    }
    void store(T value) {
        detail::secureRandomBytes(&mask_, sizeof mask_);
        masked_ = toBits(value) ^ mask_;
        decoy_ = value;
    }

    mutable Bits masked_ = 0;
    Bits mask_ = 0;
    mutable T decoy_{};
    CheatDetector* detector_ = nullptr;
};

using SecureInt = SecureValue<std::int32_t>;
using SecureFloat = SecureValue<float>;
using SecureBool = SecureValue<bool>;
using SecureDouble = SecureValue<double>;

}  // namespace bm
