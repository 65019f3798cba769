// The room directory's records and keys: what goes into Redis must come back the same, what
// comes back broken must be refused, and no name can reach outside its own key.
#include <gtest/gtest.h>

#include "server/DirectoryRecord.h"
#include "server/RedisConnection.h"

namespace bm::test {
namespace {

using namespace bm::server;

// The values are picked to be awkward: line breaks in the version, key separators and wildcards in
// the name. The two counts differ and so do the two flags, so a codec that swapped either pair
// would be caught.
DirectoryRoom sample() {
    DirectoryRoom r;
    r.serverId = "0123abcd";
    r.serverAddress = "10.0.0.7:5055";
    r.gameVersion = "brakmoor\nv0.0.1";
    r.name = "Harbour *:{x}\n\r";
    r.listedProperties = {{"MapName", std::string("Harbour")}, {"RoundDuration", 600}};
    r.playerCount = 3;
    r.maxPlayers = 12;
    r.isVisible = true;
    r.isOpen = false;
    return r;
}

TEST(DirectoryRecord, RoomAndServerRecordsComeBackAsWritten) {
    DirectoryRoom r = sample();
    auto back = decodeDirectoryRoom(encodeDirectoryRoom(r), {});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->serverId, r.serverId);
    EXPECT_EQ(back->serverAddress, r.serverAddress);
    EXPECT_EQ(back->gameVersion, r.gameVersion);
    EXPECT_EQ(back->name, r.name);
    EXPECT_EQ(back->listedProperties.size(), 2u);
    EXPECT_EQ(back->playerCount, 3);
    EXPECT_EQ(back->maxPlayers, 12);
    EXPECT_TRUE(back->isVisible);
    EXPECT_FALSE(back->isOpen);

    DirectoryServer s{"0123abcd", "10.0.0.7:5055", 40, 3};
    auto sb = decodeDirectoryServer(encodeDirectoryServer(s));
    ASSERT_TRUE(sb);
    EXPECT_EQ(sb->address, s.address);
    EXPECT_EQ(sb->load, 40);
    EXPECT_EQ(sb->rooms, 3);
}

TEST(DirectoryRecord, BrokenRecordsAreRefused) {
    std::string good = encodeDirectoryRoom(sample());
    // This record is well formed except for its empty serverId, so a refusal can only be about the
    // missing owner.
    std::string noOwner = [] {
        DirectoryRoom r = sample();
        r.serverId.clear();
        return encodeDirectoryRoom(r);
    }();
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Most cases change a good record in one way, which ties the refusal to that change. The last
    // is built with an explicit size of six bytes.
    std::vector<Case> cases = {
        {"empty", ""},
        {"other format version", std::string(1, '\x02') + good.substr(1)},
        {"truncated", good.substr(0, good.size() - 1)},
        {"trailing bytes", good + "x"},
        {"no owner", noOwner},
        {"a length far beyond the record", std::string("\x01\xff\xff\xff\xff\x0f", 6)},
    };
    for (auto& c : cases) EXPECT_FALSE(decodeDirectoryRoom(c.bytes, {})) << c.what;
    std::string server = encodeDirectoryServer({"id", "h:1", 1, 1});
    // One byte too few and one too many are both refused, so a server record must fill its bytes
    // exactly.
    EXPECT_FALSE(decodeDirectoryServer(server.substr(0, server.size() - 1)));
    EXPECT_FALSE(decodeDirectoryServer(server + "x"));
}

TEST(DirectoryRecord, NamesInKeysAreHexSoNoNameReachesAnotherKey) {
    DirectoryKeys k;
    // A name made to look like a key separator or a pattern stays inside its hex part.
    std::string key = k.room("v1", "a:b*?[x]\n");
    // The version is encoded as well: 'v' is 76 and '1' is 31 in hex, which gives 7631.
    EXPECT_EQ(key, "brakmoor:room:7631:" + hexEncode("a:b*?[x]\n"));
    EXPECT_EQ(key.find_first_of("*?[]\n", 0), std::string::npos);
    // Joined as plain text, both pairs would read v1:a:b and share one key.
    EXPECT_NE(k.room("v1", "a:b"), k.room("v1:a", "b"));
    // The explicit length of 4 keeps the leading zero byte, where a plain C string would end at
    // once.
    EXPECT_EQ(hexDecode(hexEncode(std::string("\0\xff z", 4))), std::string("\0\xff z", 4));
    // An odd length, non-hex letters and upper case are all refused. Refusing upper case leaves
    // one spelling for each byte.
    for (const char* bad : {"0", "zz", "0G", "AB"}) EXPECT_FALSE(hexDecode(bad)) << bad;
}

TEST(DirectoryRecord, DirectoryUrls) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
    };
    // A missing port means 6379 and a trailing slash is accepted. Refused are another scheme, an
    // empty host, ports 0 and 70000, letters after the digits, and a semicolon in the host.
    for (const Case& c : {Case{"redis://127.0.0.1:6380", true, "127.0.0.1", 6380},
                          Case{"redis://cache.internal", true, "cache.internal", 6379},
                          Case{"redis://h:6379/", true, "h", 6379},
                          Case{"http://h:6379", false, "", 0},
                          Case{"redis://:6379", false, "", 0},
                          Case{"redis://h:0", false, "", 0},
                          Case{"redis://h:70000", false, "", 0},
                          Case{"redis://h:12ab", false, "", 0},
                          Case{"redis://h;FLUSHALL:1", false, "", 0}}) {
        // Fresh variables for each case, so a result left by the previous URL can't satisfy the
        // checks.
        std::string host, error;
        int port = 0;
        EXPECT_EQ(RedisConnection::parseUrl(c.url, host, port, &error), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        } else {
            // The host and port of a refused case are not compared. Its error must show the
            // expected form instead.
            EXPECT_NE(error.find("redis://HOST:PORT"), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace bm::test
