// The FlashFX 3 block-map schemes in whole jobs on this part: power-up, erase,
// blank check, program, verify and read on four sockets with their own bad
// blocks; every page of every part compared with the placement and the map
// pages worked out here by hand.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "BoardJob.h"
#include "NandPart.h"
#include "ParityCodes.h"
#include "Fx3Rows.h"

namespace {

using e2e::BoardJob;
using e2e::kMain;
using e2e::kPageBytes;
using e2e::kSpare;

constexpr u32 kN = 4096;
constexpr u32 kCopy = 0x7FFFFFFF, kBad = 0x7FFFFFFE;

struct SocketPlan {
    u32 copy0;                   // block of map copy 0
    std::map<u32, u32> entries;  // map entries besides the free ones
    std::map<u32, u32> moves;    // logical -> physical where not the same block
};

struct JobCase {
    const char* name;
    u32 id;
    u32 imgBlocks, dataBlocks;
    std::vector<u8> header;  // bytes 8 .. 13 and 26 .. 27 of the map page
    std::vector<std::pair<const char*, u32>> settings;
    std::array<std::set<u32>, 4> bad;
    std::array<SocketPlan, 4> plans;
    u32 eccFrom = ~0u;  // first logical block programmed with the part's on-die ECC on
};

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }


// The map page of one copy as the part must hold it, spare area as the scheme decorates it.
std::vector<u8> mapPage(const JobCase& c, const SocketPlan& plan, u32 copy) {
    std::vector<u8> p(kPageBytes, 0xFF);
    const u8 sig[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
    std::copy(sig, sig + 8, p.begin());
    for (u32 at : {8u, 16u}) std::copy(c.header.begin(), c.header.begin() + 6, p.begin() + at);
    p[14] = p[15] = copy ? 0xFF : 0x00;
    p[22] = 0x00, p[23] = 0x08;
    for (u32 at : {26u, 28u}) std::copy(c.header.begin() + 6, c.header.end(), p.begin() + at);
    for (auto [k, v] : plan.entries)
        for (int i = 0; i < 4; ++i) p[32 + 4 * k + u32(i)] = u8(v >> (8 * i));
    u8* spare = p.data() + kMain;
    if (c.id == 0x8E)
        for (u32 j = 0; j < kMain / 512; ++j) monahans::ECC_Monahans_6BYTE(&p[512 * j], spare + 40 + 6 * j, 1);
    if (c.id == 0xD2) {
        spare[7] = 0x0F;
        const std::vector<u8> e = testkit::fx3V41Code(p.data());
        std::copy(e.begin(), e.end(), spare + 8);
        std::copy(e.begin(), e.end(), spare + 12);
    }
    if (c.id == 0xD4) spare[3] = 0x00;
    return p;
}

class Fx3Job : public BoardJob, public ::testing::WithParamInterface<JobCase> {
protected:
    // The page as programmed with the part's on-die ECC on: the CRC-32 of each
    // sector and its complement in the last 8 bytes of the sector's spare share.
    static std::vector<u8> withOnDieParity(std::vector<u8> p) {
        constexpr u32 kSector = 512, kShare = kSpare / (kMain / kSector);
        for (u32 k = 0; k < kMain / kSector; ++k) {
            const u32 crc = sim::nandCrc32(&p[k * kSector], kSector);
            for (u32 i = 0; i < 4; ++i) {
                p[kMain + (k + 1) * kShare - 8 + i] = u8(crc >> (24 - 8 * i));
                p[kMain + (k + 1) * kShare - 4 + i] = u8(~crc >> (24 - 8 * i));
            }
        }
        return p;
    }
};

TEST_P(Fx3Job, PartsHoldTheImageAndTheMapPages) {
    const JobCase& c = GetParam();
    geometry(kN, 64, 96);
    alg_params.img_blocks = c.imgBlocks;  // the image stands for the device up to the reserve
    bad = c.bad;
    host.setValue("Bad block handling type", c.id);
    for (auto [n, v] : c.settings) host.setValue(n, v);
    // The job leaves out the image blocks after the two map copies.
    beforePowerUp = [&] {
        for (u32 b = c.dataBlocks + 2; b < c.imgBlocks; ++b) host.select(1, b, false);
    };
    start(patternImage(c.imgBlocks));
    EXPECT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());

    const u32 D = c.dataBlocks;
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        const SocketPlan& plan = c.plans[s];
        std::map<u32, std::pair<u32, u32>> holds;  // physical -> (logical, 0 image / 1 map copy)
        for (u32 l = 0; l < D; ++l) {
            const auto m = plan.moves.find(l);
            // Padding blocks (0x8D) are not programmed: their moves say so with ~0.
            if (m != plan.moves.end() && m->second == ~0u) continue;
            holds[m == plan.moves.end() ? l : m->second] = {l, 0};
        }
        holds[plan.copy0] = {D, 1};
        holds[plan.copy0 + 1] = {D + 1, 1};
        for (u32 q = 0; q < kN; ++q) {
            const auto h = holds.find(q);
            if (h == holds.end()) {
                EXPECT_TRUE(bad[s].count(q) ? untouched(s, q) : erased(s, q)) << "block " << q;
                continue;
            }
            ASSERT_FALSE(bad[s].count(q)) << "data on bad block " << q;
            const auto [l, isMap] = h->second;
            const bool ecc = l >= c.eccFrom;
            for (u32 p = 0; p < nPages; ++p) {
                std::vector<u8> want = !isMap   ? imagePage(l, p)
                                       : p == 0 ? mapPage(c, plan, l - D)
                                                : std::vector<u8>(kPageBytes, 0xFF);
                const bool programmed = board->part(s).programCount(q * nPages + p) > 0;
                if (ecc && programmed) want = withOnDieParity(want);
                ASSERT_TRUE(content(s, q, p) == want) << "block " << q << " page " << p;
            }
        }
        // Read brings the data blocks back at their logical places.
        const std::vector<u8> back = read(s);
        for (u32 l = 0; l < D; ++l) {
            const auto m = plan.moves.find(l);
            if (m != plan.moves.end() && m->second == ~0u) continue;
            for (u32 p = 0; p < nPages; ++p)
                ASSERT_TRUE(imagePage(back, l, p) == imagePage(l, p)) << "read block " << l << " page " << p;
        }
    }
    finish();
}

std::vector<JobCase> jobCases() {
    // FlashFX 3.0 maps (0x4C, 0xD2, 0xD4): N = 4096, R = 96, an image of 100
    // blocks: data blocks 0-3, map copies at logical 4 and 5.
    // Header: 4000 = 0xFA0 (six ones) A0 0F 00 80; code 18 12 80; R 0x60 (two ones) 60 80.
    const std::vector<u8> v3Header = {0xA0, 0x0F, 0x00, 0x80, 0x12, 0x80, 0x60, 0x80};
    const std::array<std::set<u32>, 4> v3Bad = {{{}, {2, 4095}, {1, 3, 4094}, {2, 4050}}};
    const std::array<SocketPlan, 4> v3Plans = {{
        {4094, {{0, kCopy}, {1, kCopy}}, {}},
        // The last block bad: the pair below it, 2 on the next free block.
        {4093, {{0, kBad}, {1, kCopy}, {2, kCopy}, {3, 0x80000002}}, {{2, 4092}}},
        // 4094 bad: the highest free pair is 4092/4093; 1 takes 4095, 3 takes 4091.
        {4092, {{0, 0x80000001}, {1, kBad}, {2, kCopy}, {3, kCopy}, {4, 0x80000003}}, {{1, 4095}, {3, 4091}}},
        {4094, {{0, kCopy}, {1, kCopy}, {2, 0x80000002}, {45, kBad}}, {{2, 4093}}},
    }};
    // Top-down (0x8E): reserved bad blocks only where the fill meets them; 4095 given up above 4094.
    const std::array<SocketPlan, 4> mveccPlans = {{
        {4094, {{0, kCopy}, {1, kCopy}}, {}},
        {4093, {{0, kBad}, {1, kCopy}, {2, kCopy}, {3, 0x80000002}}, {{2, 4092}}},
        {4092,
         {{0, kBad}, {1, kBad}, {2, kCopy}, {3, kCopy}, {4, 0x80000001}, {5, 0x80000003}},
         {{1, 4091}, {3, 4090}}},
        {4094, {{0, kCopy}, {1, kCopy}, {2, 0x80000002}}, {{2, 4093}}},
    }};
    // TI X-Loader: image 1 in 0-1 (padding 2), image 2 in 3-4 (padding 5), F = 6:
    // P = 4090, Rt = 95, image of 104 blocks: FS data 6-8, map copies 9 and 10.
    // Header: 3995 = 0xF9B (nine ones) 9B 0F 00 00; 262144 words: 00 80; Rt 0x5F (six ones) 5F 80.
    const std::vector<std::pair<const char*, u32>> tiSettings = {{"TI Partition: 1st Image Code Size (blocks)", 2},
                                                                 {"TI Partition: 2nd Image Start Block", 3},
                                                                 {"TI Partition: 2nd Image Code Size (blocks)", 2},
                                                                 {"TI Partition: FS Image Start Block", 6}};
    const std::array<std::set<u32>, 4> tiBad = {{{}, {1, 4095}, {3, 7, 4094}, {8, 4050}}};
    const std::array<SocketPlan, 4> tiPlans = {{
        {4094, {{0, kCopy}, {1, kCopy}}, {{2, ~0u}, {5, ~0u}}},
        {4093, {{0, kBad}, {1, kCopy}, {2, kCopy}}, {{1, 2}, {2, ~0u}, {5, ~0u}}},
        // 7 - 6 = 1 (one one): parity bit clear.
        {4092,
         {{0, kBad}, {1, kBad}, {2, kCopy}, {3, kCopy}, {4, 0x00000001}},
         {{3, 4}, {4, 5}, {2, ~0u}, {5, ~0u}, {7, 4091}}},
        {4094, {{0, kCopy}, {1, kCopy}, {2, 0x00000002}}, {{8, 4093}, {2, ~0u}, {5, ~0u}}},
    }};
    return {
        {"FlashFx30", 0x4C, 100, 4, v3Header, {}, v3Bad, v3Plans},
        {"MarvelEcc", 0x8E, 100, 4, v3Header, {}, v3Bad, mveccPlans},
        {"TiXLoader", 0x8D, 104, 9, {0x9B, 0x0F, 0x00, 0x00, 0x00, 0x80, 0x5F, 0x80}, tiSettings, tiBad, tiPlans},
        {"FlashFx41", 0xD2, 100, 4, v3Header, {}, v3Bad, v3Plans},
        // On-die ECC from logical block 4 on: the two map blocks.
        {"FlashFx41Omap", 0xD4, 100, 4, v3Header, {}, v3Bad, v3Plans, 4},
    };
}

INSTANTIATE_TEST_SUITE_P(Schemes, Fx3Job, ::testing::ValuesIn(jobCases()),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
