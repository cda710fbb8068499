// Shared by the RBA table scheme tests: a scheme built through the harness on
// its row's geometry, and the pages it hands out for any socket.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutChecker.h"

namespace rbakit {

using namespace testkit;

// Bytes as hexadecimal pairs separated by spaces.
inline std::vector<u8> hex(const std::string& text) {
    std::vector<u8> v;
    for (std::size_t i = 0; i < text.size(); i += 3) v.push_back(u8(std::stoul(text.substr(i, 2), nullptr, 16)));
    return v;
}
inline std::vector<u8> slice(const std::vector<u8>& b, std::size_t at, std::size_t n) {
    return {b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + n)};
}
inline u32 be32(const std::vector<u8>& b, std::size_t at) {
    return u32(b[at]) << 24 | u32(b[at + 1]) << 16 | u32(b[at + 2]) << 8 | b[at + 3];
}

class RbaFixture : public SchemeFixture {
protected:
    // Builds scheme `id` on `geo` (its row's when not given) with socket index
    // 1's bad blocks `bad1`, and powers it up; false when a call raised.
    bool up(UL id, const std::set<UL>& bad1, const Geometry* geo = nullptr) {
        const Geometry g = geo ? *geo : rbaRow(id).geo;
        SchemeHarness& hh = fresh(g);
        if (!hh.build(id)) return false;
        hh.bad = {};
        hh.bad[1] = bad1;
        return hh.powerUp().has_value();
    }
    // A harness for a job over the whole part, all four sockets in it.
    SchemeHarness& fresh(const Geometry& g) {
        SchemeHarness::setActive(0xF);
        for (UL b = 0; b < g.devBlocks; ++b) host.select(1, b, true);
        return harness(g);
    }
    // The page the scheme hands out for `block`/`page` to socket index s,
    // whether or not the socket is still in the job.
    std::vector<u8> page(UL block, UL pg, int s) {
        const UL bytes = h->geo.pageBytes();
        std::vector<u8> win(std::size_t(h->geo.pagesPerBlk) * bytes, 0x5A);
        const u64 base = u64(block) * h->geo.pagesPerBlk * bytes;
        ImagePageInfo w{};
        w.beg_data_p = win.data();
        w.end_data_p = win.data() + win.size() - 1;
        w.beg_data_offset = UL(base);
        w.beg_data_offset_hi = UL(base >> 32);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        UC* buf[MAX_SOCKET_NUM] = {};
        h->scheme()->PageDataGet(block, pg, mode, buf, w);
        const UC* d = mode == BadBlockMgr::DATA_MODE_GANG ? buf[0] : buf[s];
        if (d >= win.data() && d < win.data() + win.size()) return {};  // image data
        return {d, d + bytes};
    }
    UL phys(UL logical, int s) { return (*h->translate(logical))[std::size_t(s)]; }
    std::string lastError() const { return host.errors().empty() ? "" : host.errors().back().message; }
};

}  // namespace rbakit
