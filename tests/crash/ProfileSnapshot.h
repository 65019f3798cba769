#pragma once
// Every value of a profile as one line of text, the same whether it is taken from the running
// game's stores in memory or from the database opened again after a crash.
#include <string>

namespace bm {
class PreferenceDatabase;
class SecureStore;
}  // namespace bm

namespace bm::test {

// "p:key=value;...|s:key=value;..." over the plain and the tamper-resistant keys in key order;
// values are escaped so that the line holds no space, '=' or ';' of their own.
std::string profileSnapshot(PreferenceDatabase& db, SecureStore& secure);

}  // namespace bm::test
