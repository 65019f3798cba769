#include "platform/store/SecureValue.h"

#include <sodium.h>

#include <cstring>

namespace bm::detail {

void secureRandomBytes(void* out, std::size_t size) {
    // sodium_init is safe to call from any thread and only does work the first time.
    [[maybe_unused]] static const int ready = sodium_init();
    // Masks change on every write, and one system call per write would dominate a ++; so each
    // thread draws random bytes in blocks and hands them out a few at a time.
    struct Pool {
        unsigned char bytes[512];
        std::size_t used = sizeof bytes;
    };
    thread_local Pool pool;
    if (size > sizeof pool.bytes) {
        randombytes_buf(out, size);
        return;
    }
    if (pool.used + size > sizeof pool.bytes) {
        randombytes_buf(pool.bytes, sizeof pool.bytes);
        pool.used = 0;
    }
    std::memcpy(out, pool.bytes + pool.used, size);
    sodium_memzero(pool.bytes + pool.used, size);  // a handed-out mask is not left behind in the pool
    pool.used += size;
}

}  // namespace bm::detail
