// Feeds arbitrary bytes to the decoders of what the room directory reads back from Redis, which
// other processes write. The first byte picks the decoder; a record that decodes must encode and
// decode again to the same record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "server/DirectoryRecord.h"

using namespace bm;
using namespace bm::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    net::CodecLimits limits;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
        case 0: {
            auto r = decodeDirectoryRoom(bytes, limits);
            if (r) {
                std::string again = encodeDirectoryRoom(*r);
                auto back = decodeDirectoryRoom(again, limits);
                if (!back || encodeDirectoryRoom(*back) != again) __builtin_trap();
            }
            break;
        }
        case 1: {
            auto s = decodeDirectoryServer(bytes);
            if (s) {
                auto back = decodeDirectoryServer(encodeDirectoryServer(*s));
                if (!back || back->serverId != s->serverId || back->address != s->address || back->load != s->load ||
                    back->rooms != s->rooms)
                    __builtin_trap();
            }
            break;
        }
        case 2: {
            auto name = hexDecode(bytes);
            if (name && hexEncode(*name) != bytes) __builtin_trap();
            break;
        }
    }
    return 0;
}
