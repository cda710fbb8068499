// Helpers of the block-0 scheme tests: a one-block image window filled as the
// test wants, and the codeword view that the reference BCH check reads.
#pragma once
#include <cstring>
#include <functional>
#include <vector>

#include "RefBch.h"
#include "SchemeHarness.h"

namespace blk0 {

struct Window {
    Window(const testkit::Geometry& g, UL block, std::function<u8(u64)> byte = testkit::SchemeHarness::imageByte)
        : bytes(std::size_t(g.pagesPerBlk) * g.pageBytes()) {
        const u64 base = u64(block) * g.pagesPerBlk * g.pageBytes();
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = byte(base + i);
        info.beg_data_p = bytes.data();
        info.end_data_p = bytes.data() + bytes.size() - 1;
        info.beg_data_offset = UL(base);
        info.beg_sector = block;
        info.num_sectors = 1;
    }
    std::vector<u8> bytes;
    ImagePageInfo info;
};

// The page that PageDataGet hands socket s, copied out.
inline std::vector<u8> pageFor(BadBlockMgr& m, const testkit::Geometry& g, Window& w, UL block, UL page, int s,
                               BadBlockMgr::DATA_MODE_E* modeOut = nullptr) {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    UC* buf[MAX_SOCKET_NUM] = {};
    m.PageDataGet(block, page, mode, buf, w.info);
    if (modeOut) *modeOut = mode;
    const UC* p = mode == BadBlockMgr::DATA_MODE_GANG ? buf[0] : buf[s];
    return p ? std::vector<u8>(p, p + g.pageBytes()) : std::vector<u8>{};
}

// Codeword of a systematic code: the message bits above `parityBits` parity
// coefficients. msgBit(i) gives message coefficient i, parityBit(i) parity
// coefficient i.
inline refbch::Word codeword(std::size_t msgBits, int parityBits, const std::function<int(std::size_t)>& msgBit,
                             const std::function<int(int)>& parityBit) {
    refbch::Word w(msgBits + std::size_t(parityBits));
    for (int i = 0; i < parityBits; ++i) w[std::size_t(i)] = u8(parityBit(i));
    for (std::size_t i = 0; i < msgBits; ++i) w[std::size_t(parityBits) + i] = u8(msgBit(i));
    return w;
}

}  // namespace blk0
