// The module on a small simulated board (32 blocks of 8 pages, four sockets
// with their own factory bad blocks), driven as the host drives it.
#pragma once
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "HostFixture.h"
#include "ModuleDriver.h"
#include "NandTables.h"
#include "StdNand_MT29FOTP.h"

extern StdNandParamsPins alg_params;
extern DEVSECTORGROUPS IntPellSectorGroups[3];

namespace erasetest {

// A scheme whose duties the test sets: it skips bad blocks like "Skip Bad
// Blocks" and answers the rest from `Config`.
constexpr UL kProbeId = 0x7E58;
struct Config {
    bool disturbBlankCheck = false;
    // Blank check through the scheme: sockets given no data for a block.
    std::map<UL, std::set<int>> noData;
    int fillZeros = 0, eraseBeforeFill = 0;
    // Pre-program blocks: logical block and its physical block per socket.
    std::vector<std::pair<int, std::array<UL, 4>>> preProg;
    std::vector<US> special;  // a mark descriptor, when not empty
    // What the scheme saw of the blank-check window.
    bool windowExact = true, windowErased = true;
    int windowCalls = 0;
};
Config& config();

constexpr u32 kBlocks = 32, kPages = 8, kMain = 4096, kPageBytes = 4320, kBlockBytes = kPages * kPageBytes;

class EraseFixture : public testkit::HostFixture {
protected:
    EraseFixture() : m_params(alg_params) {
        std::memcpy(m_groups, IntPellSectorGroups, sizeof m_groups);
        config() = Config{};
        alg_params.dev_blocks = alg_params.img_blocks = kBlocks;
        alg_params.pages_per_blk = kPages;
        alg_params.max_bad_blks = 4;
        IntPellSectorGroups[0] = {0, kBlockBytes, kBlocks};
        IntPellSectorGroups[1] = {u64(kBlocks) * kBlockBytes, kPageBytes, 30};
        cfg.part.geo.blocks = kBlocks;
        cfg.part.geo.pagesPerBlock = kPages;
        // An erase clears the part's factory marks: only the system keeps them.
        cfg.part.markSurvivesErase = false;
        cfg.badBlocks = {{{5}, {5, 9}, {}, {12}}};
        host.setValue("Bad block handling type", 1);
    }
    ~EraseFixture() override {
        module.reset();
        alg_params = m_params;
        std::memcpy(IntPellSectorGroups, m_groups, sizeof m_groups);
    }

    // Board, hand-shake, initialisation and power-up.
    void start() {
        useBoard(std::make_unique<sim::Board>(cfg));
        board->attachHost(host);
        module = std::make_unique<testkit::ModuleDriver>();
        alg = module->handshake(&host);
        ASSERT_NE(alg, nullptr);
        nand = dynamic_cast<StdNand*>(alg);
        ASSERT_NE(nand, nullptr);
        ASSERT_TRUE(host.callVoid([&] { alg->Initialize(); }));
        // The OTP pages are another operation's; these tests cover the main array.
        nand->m_otp_info_p = nullptr;
        ASSERT_TRUE(host.callVoid([&] { alg->PowerUp(); }));
    }
    std::optional<int> erase() {
        return host.call([&] { return alg->Erase(); });
    }
    std::optional<int> blankCheck() {
        return host.call([&] { return alg->BlankCheck(); });
    }

    // The image (blocks of main + spare bytes) and a program call over blocks [first, first + n).
    void setImage(std::vector<u8> img) {
        image = std::move(img);
        host.setImage(image);
    }
    std::optional<int> program(u32 first, u32 n) {
        ImagePageInfo w;
        w.beg_data_p = image.data() + size_t(first) * kBlockBytes;
        w.end_data_p = w.beg_data_p + size_t(n) * kBlockBytes - 1;
        w.beg_data_offset = first * kBlockBytes;
        w.beg_sector = first;
        w.num_sectors = n;
        return host.call([&] { return nand->Program(w); });
    }

    const u8* page(u32 s, u32 b, u32 p) { return board->part(s).page(b * kPages + p); }
    void writePage(u32 s, u32 b, u32 p, u8 v) {
        board->part(s).writePage(b * kPages + p, std::vector<u8>(kPageBytes, v));
    }
    std::vector<u8> content(u32 s, u32 b, u32 p) { return board->part(s).readPage(b * kPages + p); }
    std::vector<u8> imagePage(u32 b, u32 p) {
        const u8* at = image.data() + size_t(b) * kBlockBytes + size_t(p) * kPageBytes;
        return {at, at + kPageBytes};
    }

    sim::BoardConfig cfg;
    std::unique_ptr<testkit::ModuleDriver> module;
    ZLAlgorithm* alg = nullptr;
    StdNand* nand = nullptr;
    std::vector<u8> image;

private:
    StdNandParamsPins m_params;
    DEVSECTORGROUPS m_groups[3];
};

// An image of `blocks` blocks: main bytes (block, page, byte)-dependent and never
// all 0xFF, spare bytes 0xFF (no mark in any mark page).
inline std::vector<u8> patternImage(u32 blocks) {
    std::vector<u8> img(size_t(blocks) * kBlockBytes, 0xFF);
    for (u32 b = 0; b < blocks; ++b)
        for (u32 p = 0; p < kPages; ++p)
            for (u32 i = 0; i < kMain; ++i)
                img[size_t(b) * kBlockBytes + p * kPageBytes + i] = u8((b * 31 + p * 7 + i) % 251);
    return img;
}

}  // namespace erasetest
