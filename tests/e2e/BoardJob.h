// A whole job as the programmer's host runs it: a small board of four sockets
// with their own factory bad blocks, the module loaded over the hand-shake,
// the job's settings, then power-up, erase, blank check, program, verify,
// read and power-down through the algorithm's root view.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FlashAlg64.h"
#include "HostFixture.h"
#include "ModuleDriver.h"
#include "NandPart.h"
#include "StdNand_MT29FOTP.h"
#include "address_map.h"
#include "hw_reg.h"

extern StdNandParamsPins alg_params;
extern DEVSECTORGROUPS IntPellSectorGroups[3];

namespace e2e {

constexpr u32 kMain = 4096, kSpare = 224, kPageBytes = kMain + kSpare;

class BoardJob : public testkit::HostFixture {
protected:
    BoardJob() : m_params(alg_params) { std::memcpy(m_groups, IntPellSectorGroups, sizeof m_groups); }
    ~BoardJob() override {
        module.reset();
        alg_params = m_params;
        std::memcpy(IntPellSectorGroups, m_groups, sizeof m_groups);
    }

    // The part: `blocks` blocks of `pages` pages; the algorithm takes up to
    // `maxBad` bad blocks per part. bad[s] are the factory bad blocks of the
    // part in socket index s (mask bit s, shown to the operator as 4 - s).
    void geometry(u32 blocks, u32 pages, u32 maxBad) {
        nBlocks = blocks;
        nPages = pages;
        alg_params.dev_blocks = alg_params.img_blocks = blocks;
        alg_params.pages_per_blk = pages;
        alg_params.max_bad_blks = maxBad;
        IntPellSectorGroups[0] = {0, blockBytes(), blocks};
        IntPellSectorGroups[1] = {u64(blocks) * blockBytes(), kPageBytes, 30};
        cfg.part.geo.blocks = blocks;
        cfg.part.geo.pagesPerBlock = pages;
    }

    // The host's set-up of the job, the hand-shake, initialisation and power-up.
    // The image's blocks are the ones selected for program, verify and read.
    void start(std::vector<u8> img) {
        image = std::move(img);
        for (int s = 0; s < 4; ++s) cfg.badBlocks[size_t(s)].assign(bad[size_t(s)].begin(), bad[size_t(s)].end());
        useBoard(std::make_unique<sim::Board>(cfg));
        host.setImage(image);
        host.setJobInfo(18, std::to_string(image.size()));
        host.setJobType(1);
        host.selectDefault(1, false);
        for (u32 b = 0; b < imageBlocks(); ++b) host.select(1, b, true);
        board->attachHost(host);
        if (beforePowerUp) beforePowerUp();
        hw::write<u16>(sim::amap::kSktModeCtrl, u16(0xF << 12));  // all four sockets in the job
        module = std::make_unique<testkit::ModuleDriver>();
        alg = module->handshake(&host);
        ASSERT_NE(alg, nullptr);
        paged = static_cast<AlgImagePaging*>(static_cast<FlashAlg64*>(alg));
        ASSERT_TRUE(host.callVoid([&] { alg->Initialize(); })) << lastError();
        ASSERT_TRUE(host.callVoid([&] { alg->PowerUp(); })) << lastError();
    }

    // Erase, blank check, program and verify of the whole job; each must pass
    // for the sockets still in it.
    void eraseProgramVerify() {
        host.setStep(0);
        EXPECT_EQ(host.call([&] { return alg->Erase(); }), 0) << lastError();
        EXPECT_EQ(host.call([&] { return alg->BlankCheck(); }), 0) << lastError();
        ImagePageInfo w = window(image.data());
        host.setStep(3);
        host.watchWindow(w);
        EXPECT_EQ(host.call([&] { return paged->Program(w); }), 0) << lastError();
        verify();
    }

    // Verify of the whole image; it must pass for the sockets still in the job.
    void verify() {
        ImagePageInfo w = window(image.data());
        host.setStep(10);
        host.watchWindow(w);
        EXPECT_EQ(host.call([&] { return paged->Verify(w); }), 0) << lastError();
    }

    // Reads the image's blocks from socket index s, as the host selects a read socket.
    std::vector<u8> read(u32 s) {
        std::vector<u8> buf(image.size(), 0xA5);
        const u16 ctrl = hw::read<u16>(sim::amap::kSktModeCtrl);
        hw::write<u16>(sim::amap::kSktModeCtrl, u16((ctrl & ~0x0300u) | (s << 8)));
        ImagePageInfo w = window(buf.data());
        host.setStep(0);
        EXPECT_EQ(host.call([&] { return paged->Read(w); }), 0) << lastError();
        hw::write<u16>(sim::amap::kSktModeCtrl, ctrl);
        return buf;
    }

    // Power-down and the module's destruction: nothing is left behind.
    void finish() {
        EXPECT_TRUE(host.callVoid([&] { alg->PowerDown(); })) << lastError();
        EXPECT_TRUE(module->destroy());
        alg = nullptr;
        EXPECT_EQ(host.liveAllocations(), 0u);
        EXPECT_TRUE(host.memoryErrors().empty());
        EXPECT_TRUE(host.errors().empty()) << lastError();
        const auto v = board->protocolViolations();
        EXPECT_TRUE(v.empty()) << v.front();
    }

    // ---- the image and the parts ----
    u32 blockBytes() const { return nPages * kPageBytes; }
    u32 imageBlocks() const { return u32(image.size() / blockBytes()); }
    // Main bytes (block, page, byte)-dependent and never 0xFF; spare bytes 0xFF.
    std::vector<u8> patternImage(u32 blocks) const {
        std::vector<u8> img(size_t(blocks) * blockBytes(), 0xFF);
        for (u32 b = 0; b < blocks; ++b)
            for (u32 p = 0; p < nPages; ++p)
                for (u32 i = 0; i < kMain; ++i)
                    img[(size_t(b) * nPages + p) * kPageBytes + i] = u8((b * 31 + p * 7 + i) % 251);
        return img;
    }
    std::vector<u8> imagePage(const std::vector<u8>& img, u32 b, u32 p) const {
        const auto at = img.begin() + std::ptrdiff_t((size_t(b) * nPages + p) * kPageBytes);
        return {at, at + kPageBytes};
    }
    std::vector<u8> imagePage(u32 b, u32 p) const { return imagePage(image, b, p); }
    void putImagePage(std::vector<u8>& img, u32 b, u32 p, const std::vector<u8>& bytes) const {
        std::copy(bytes.begin(), bytes.end(), img.begin() + std::ptrdiff_t((size_t(b) * nPages + p) * kPageBytes));
    }
    std::vector<u8> content(u32 s, u32 b, u32 p) const { return board->part(s).readPage(b * nPages + p); }
    bool erased(u32 s, u32 b) const {
        for (u32 p = 0; p < nPages; ++p)
            if (board->part(s).page(b * nPages + p)) return false;
        return true;
    }
    bool untouched(u32 s, u32 b) const {
        for (u32 p = 0; p < nPages; ++p)
            if (board->part(s).programCount(b * nPages + p)) return false;
        return true;
    }
    // Physical block of logical block l on socket s when bad blocks are skipped from block 0.
    u32 skipped(u32 s, u32 l) const {
        for (u32 q = 0, rank = 0;; ++q) {
            if (bad[s].count(q)) continue;
            if (rank++ == l) return q;
        }
    }
    bool failed(u32 s) const { return host.socketVerdict(int(s)).has_value(); }
    // A page written with the part's on-die ECC on: the image's main bytes,
    // and at the end of each 512-byte sector's share of the spare area the
    // part's parity (its CRC of the sector, then the CRC's complement, big-endian).
    static void expectOnDieParity(const std::vector<u8>& got, const std::vector<u8>& want) {
        constexpr u32 kSector = 512, kShare = kSpare / (kMain / kSector);
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + kMain, want.begin()));
        for (u32 k = 0; k < kMain / kSector; ++k) {
            const u32 crc = sim::nandCrc32(&got[k * kSector], kSector);
            const u8* parity = &got[kMain + (k + 1) * kShare - 8];
            for (int i = 0; i < 4; ++i) {
                ASSERT_EQ(parity[i], u8(crc >> (24 - 8 * i))) << "sector " << k;
                ASSERT_EQ(parity[4 + i], u8(~crc >> (24 - 8 * i))) << "sector " << k;
            }
        }
    }

    std::string lastError() const {
        if (host.errors().empty()) return "";
        const auto& e = host.errors().back();
        return "error " + std::to_string(e.code) + " " + e.file + ":" + std::to_string(e.line) + " " + e.message;
    }

    sim::BoardConfig cfg;
    std::array<std::set<u32>, 4> bad;
    std::vector<u8> image;
    std::unique_ptr<testkit::ModuleDriver> module;
    ZLAlgorithm* alg = nullptr;
    AlgImagePaging* paged = nullptr;
    u32 nBlocks = 0, nPages = 0;
    // Runs once the board is built, before the module is loaded (e.g. to write
    // the parts' contents).
    std::function<void()> beforePowerUp;

private:
    ImagePageInfo window(u8* base) const {
        ImagePageInfo w;
        w.beg_data_p = base;
        w.end_data_p = base + image.size() - 1;
        w.beg_data_offset = 0;
        w.beg_data_offset_hi = 0;
        w.beg_sector = 0;
        w.num_sectors = imageBlocks();
        w.data_src_type = 1;
        return w;
    }

    StdNandParamsPins m_params;
    DEVSECTORGROUPS m_groups[3];
};

}  // namespace e2e
