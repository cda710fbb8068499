// Helpers of the flash-software scheme tests: a one-block image window and
// the page a scheme hands a socket.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "FlashSoftwareRows.h"
#include "SchemeHarness.h"

namespace fsw {

// info holds raw pointers into bytes, so the Window has to stay alive, and its vector unresized,
// for as long as a manager may use info.
struct Window {
    Window(const testkit::Geometry& g, UL block, UL blocks = 1)
        : bytes(std::size_t(g.pagesPerBlk) * g.pageBytes() * blocks) {
        const u64 base = u64(block) * g.pagesPerBlk * g.pageBytes();
        testkit::SchemeHarness::imageBytes(bytes.data(), bytes.size(), base);
        info.beg_data_p = bytes.data();
        // The end pointer is inclusive: it names the last byte, not one past it.
        info.end_data_p = bytes.data() + bytes.size() - 1;
        info.beg_data_offset = UL(base);
        info.beg_data_offset_hi = UL(base >> 32);
        info.beg_sector = block;
        info.num_sectors = blocks;
    }
    std::vector<u8> bytes;
    ImagePageInfo info;
};

struct Page {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    std::vector<u8> bytes[MAX_SOCKET_NUM];  // empty: no data for that socket
    const UC* ptr[MAX_SOCKET_NUM] = {};
};
// Asks the manager for one page and copies what each socket gets, so the bytes stay valid whatever
// later calls do; ptr keeps the addresses for tests that check where the data came from.
inline Page pageOf(BadBlockMgr& m, const testkit::Geometry& g, Window& w, UL block, UL page) {
    Page r;
    UC* buf[MAX_SOCKET_NUM] = {};
    m.PageDataGet(block, page, r.mode, buf, w.info);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // In gang mode the one page in buf[0] is repeated for every socket.
        const UC* p = r.mode == BadBlockMgr::DATA_MODE_GANG ? buf[0] : buf[s];
        r.ptr[s] = p;
        // A null buffer leaves the socket's bytes empty.
        if (p) r.bytes[s].assign(p, p + g.pageBytes());
    }
    return r;
}

inline u32 le32(const std::vector<u8>& b, std::size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}
inline std::vector<u8> bytes(std::initializer_list<int> v) { return std::vector<u8>(v.begin(), v.end()); }
inline std::vector<u8> slice(const std::vector<u8>& b, std::size_t at, std::size_t n) {
    return std::vector<u8>(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + n));
}
// Its own inverse, so the same call goes to 16-bit bus order and back; an odd last byte stays put.
inline void swapPairs(std::vector<u8>& b) {
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
}

}  // namespace fsw
