/*
 * Exercises the masked number and bool wrappers and the detector that hears about edits made to
 * them in memory. The first tests use a wrapper like its plain type; later ones change its stored
 * bytes through the debug hooks and then read it, because the checks expect the report once that
 * read is done. A wrapper reports to the detector it got at construction or through bind(). The
 * detector passes the report on to its current subscribers and, when it was given one, to the log.
 */
#include "platform/store/SecureValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/CheatDetector.h"

namespace bm {
namespace {

TEST(SecureValue, ReadsBackWhatWasWritten) {
    SecureInt i = 42;
    SecureFloat f = 0.1f;
    SecureDouble d = 1.0 / 3.0;
    SecureBool b = true;
    EXPECT_EQ(static_cast<std::int32_t>(i), 42);
    // 0.1 and 1/3 have no exact binary form, so an exact comparison demands that masking loses no
    // precision at all.
    EXPECT_EQ(f.get(), 0.1f);
    EXPECT_EQ(d.get(), 1.0 / 3.0);
    EXPECT_TRUE(b);
    i = -7;
    f = -2.5f;
    d = 1e300;
    b = false;
    EXPECT_EQ(i.get(), -7);
    EXPECT_EQ(f.get(), -2.5f);
    EXPECT_EQ(d.get(), 1e300);
    EXPECT_FALSE(b.get());
    EXPECT_EQ(SecureInt().get(), 0);
    EXPECT_FALSE(SecureBool().get());
}

TEST(SecureValue, ArithmeticWorksLikeThePlainType) {
    SecureInt i = 10;
    EXPECT_EQ(++i, 11);
    // The postfix forms return the value from before the step: the counter goes 10, 11, 12, 11,
    // 10, while i++ and i-- both yield 11.
    EXPECT_EQ(i++, 11);
    EXPECT_EQ(i.get(), 12);
    EXPECT_EQ(--i, 11);
    EXPECT_EQ(i--, 11);
    EXPECT_EQ(i.get(), 10);
    i += 50;
    i -= 8;
    EXPECT_EQ(i.get(), 52);
    EXPECT_EQ(i + 1, 53);  // reads as a plain int in expressions

    SecureFloat money = 1.0f;
    money -= 0.25f;
    money += 0.2f;
    EXPECT_FLOAT_EQ(money.get(), 1.0f - 0.25f + 0.2f);
    SecureDouble xp = 0.5;
    xp += 1.25;
    ++xp;
    EXPECT_DOUBLE_EQ(xp.get(), 2.75);
}

TEST(SecureValue, CopiesAreIndependentAndKeepTheirBinding) {
    CheatDetector detector;
    SecureInt bound(5, &detector);
    SecureInt copy = bound;
    EXPECT_EQ(copy.get(), 5);
    EXPECT_EQ(copy.detector(), &detector);
    copy += 1;
    EXPECT_EQ(bound.get(), 5);
    EXPECT_EQ(copy.get(), 6);

    // Assigning an unbound value copies only the number.
    bound = SecureInt(99);
    EXPECT_EQ(bound.get(), 99);
    EXPECT_EQ(bound.detector(), &detector);

    std::vector<SecureFloat> list(3, SecureFloat(1.5f));
    // The three elements start as copies of one value, so writing to the middle one must leave its
    // neighbours alone.
    list[1] = 2.0f;
    EXPECT_EQ(list[0].get(), 1.5f);
    EXPECT_EQ(list[1].get(), 2.0f);
}

// A scanner searching for the value must not find it in the masked word, which is re-masked on
// every write (the masked word is the object's first member).
TEST(SecureValue, TheMaskedWordChangesOnEveryWrite) {
    SecureInt v = 123456;
    std::set<std::uint32_t> words;
    int inTheClear = 0;
    for (int n = 0; n < 16; ++n) {
        v = 123456;
        std::uint32_t word;
        // Copied out as raw bytes because reading the object through a uint32_t pointer would
        // break the aliasing rules.
        std::memcpy(&word, reinterpret_cast<const unsigned char*>(&v), sizeof word);
        words.insert(word);
        inTheClear += word == 123456u;
    }
    // A mask may repeat or match by chance, so both bounds leave slack: more than 8 different
    // words in 16 writes, and at most one of them equal to the plain value.
    EXPECT_GT(words.size(), 8u);
    EXPECT_LT(inTheClear, 2);
    EXPECT_EQ(v.get(), 123456);
}

// A memory editor either changes the masked bytes or overwrites the decoy it found.
template <typename T>
void checkTamperPaths(T value, T other) {
    // One way of editing the object. keepsValue tells whether the real value must survive: it does
    // when only the decoy is overwritten, but not when the masked bytes are damaged.
    struct Edit {
        const char* name;
        void (*apply)(SecureValue<T>&, T);
        bool keepsValue;
    };
    const Edit edits[] = {
        {"masked bytes edited", [](SecureValue<T>& v, T) { v.debugCorruptForTest(); }, false},
        {"decoy overwritten", [](SecureValue<T>& v, T o) { v.debugSetDecoyForTest(o); }, true},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        Log log;
        CheatDetector detector(&log);
        std::vector<std::string> reports;
        // The returned handle has to outlive the checks below, since dropping it ends the
        // subscription and no report would be counted.
        auto sub = detector.subscribe([&](const std::string& what) { reports.push_back(what); });
        SecureValue<T> v(value, &detector);
        EXPECT_EQ(v.get(), value);
        EXPECT_FALSE(detector.detected());

        edit.apply(v, other);
        // What damaged bytes decode to is not known beforehand, so the result is kept to check
        // that a second read agrees with it.
        T seen = v.get();
        if (edit.keepsValue) EXPECT_EQ(seen, value);
        else EXPECT_NE(seen, value);
        EXPECT_TRUE(detector.detected());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(log.contains(LogLevel::Warning, "Cheat detected"));

        // One edit is one report, and the value keeps working afterwards.
        EXPECT_EQ(v.get(), seen);
        v = value;
        EXPECT_EQ(v.get(), value);
        EXPECT_EQ(reports.size(), 1u);

        // Without a detector the same edit is survived quietly.
        SecureValue<T> unbound(value);
        edit.apply(unbound, other);
        if (edit.keepsValue) EXPECT_EQ(unbound.get(), value);
        else EXPECT_NE(unbound.get(), value);
    }
}

TEST(SecureValue, MemoryEditsRaiseTheCheatDetector) {
    checkTamperPaths<std::int32_t>(1000, 999999);
    checkTamperPaths<float>(12.5f, 1e9f);
    checkTamperPaths<double>(0.75, 123.0);
    // A bool has just one other value, so both starting values are run; a wrapper stuck on one
    // answer would fail one of them.
    checkTamperPaths<bool>(true, false);
    checkTamperPaths<bool>(false, true);
}

TEST(SecureValue, BindLaterReportsToThatDetector) {
    CheatDetector detector;
    SecureBool flag = false;
    flag.bind(detector);
    flag.debugCorruptForTest();
    EXPECT_TRUE(flag.get());
    EXPECT_TRUE(detector.detected());
}

TEST(CheatDetector, SubscribersHearEveryReportUntilTheyUnsubscribe) {
    CheatDetector detector;
    int first = 0, second = 0;
    std::string lastWhat;
    auto a = detector.subscribe([&](const std::string& what) {
        ++first;
        lastWhat = what;
    });
    {
        // b goes out of scope after the first report, which is why the second counter stops at 1
        // without an explicit reset.
        auto b = detector.subscribe([&](const std::string&) { ++second; });
        detector.report("speed hack");
    }
    detector.report("memory edit");
    a.reset();
    detector.report("after unsubscribe");
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(lastWhat, "memory edit");
    EXPECT_TRUE(detector.detected());
}

}  // namespace
}  // namespace bm
