// The page-RAM self-test's words: its random words follow the C library's
// rand() from the default seed whoever else uses rand(), and every RAM block
// it writes holds the words the test lays down, round by round.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BusFixture.h"
#include "SelfTestImage.h"
#include "SelfTestRand.h"
#include "SingleAccessBus.h"
#include "TestReset.h"
#include "TestNames.h"
#include "byteorder.h"

namespace bustest {
namespace {

TEST(SelfTestRand, GivesTheCLibraryRandSequenceFromItsDefaultSeed) {
    std::srand(1);
    std::vector<u32> want(6000);
    for (u32& v : want) v = u32(std::rand());
    // One at a time, then in blocks that cross the generator's inner chunks.
    SelfTestRand one;
    for (u32 i = 0; i < 1000; ++i) ASSERT_EQ(one(), want[i]) << "value " << i;
    std::vector<u32> got(want.begin(), want.begin() + 1000);
    got.resize(want.size(), 0);
    u32 at = 1000;
    for (u32 n : {1u, 3u, 511u, 512u, 513u, 1030u, 2430u}) {
        one.addTo(got.data() + at, n);
        at += n;
    }
    ASSERT_EQ(at, want.size());
    EXPECT_EQ(got, want);
    // Added to what is there; reset starts the sequence again.
    one.reset();
    std::vector<u32> sums(7, 10);
    one.addTo(sums.data(), 7);
    for (u32 i = 0; i < 7; ++i) EXPECT_EQ(sums[i], want[i] + 10);
}

// Each way of building an image gives every word's big-endian bytes, byte by
// byte as written out here, whatever the length (tails past the vector
// blocks) and however large the multiples grow (wrapping at 2^32).
TEST(SelfTestImage, EveryBuildGivesEachWordsBigEndianBytes) {
    const u32 m[] = {0, 1, 3, 999, 1000, 0x01020304, 0xFFFFFFFF, 0x9E3779B9};
    const u32 n[] = {0, 1, 7, 8, 15, 16, 17, 31, 33, 2048, 4608, 4613};
    for (selftest::Build b : {selftest::Build::Lanes128, selftest::Build::Avx2}) {
        if (!selftest::canBuild(b)) continue;
        for (u32 words : n) {
            // A guard word past the end stays as it was.
            std::vector<u8> got(4 * words + 4, 0xA5), want(4 * words + 4, 0xA5);
            std::vector<u32> w(words);
            for (u32 k = 0; k < words; ++k) w[k] = 0x89ABCDEFu * (k + 1) ^ (k << 7);
            auto bytesOf = [&](u32 k, u32 v) {
                for (u32 i = 0; i < 4; ++i) want[4 * k + i] = u8(v >> (24 - 8 * i));
            };
            for (u32 k = 0; k < words; ++k) bytesOf(k, w[k]);
            selftest::storeWords(got.data(), w.data(), words, b);
            ASSERT_EQ(got, want) << "words, build " << int(b) << ", " << words << " words";
            for (u32 mul : m) {
                for (u32 k = 0; k < words; ++k) bytesOf(k, u32(u64(k) * mul));
                selftest::storeMultiples(got.data(), mul, words, b);
                ASSERT_EQ(got, want) << "multiples of " << mul << ", build " << int(b) << ", " << words << " words";
            }
        }
    }
}

// The board's own accesses and word blocks, each block write's words kept.
class Recorder : public testkit::SingleAccessBus {
public:
    explicit Recorder(sim::Board& to) : SingleAccessBus(to), m_to(to) {}
    struct Block {
        hw::addr_t at;
        std::vector<u32> words;
    };
    std::vector<Block> blocks;

    void writeWords32(hw::addr_t a, const u8* bytes, u32 n) override {
        Block b{a, std::vector<u32>(n)};
        for (u32 k = 0; k < n; ++k) b.words[k] = bo::load_be32(bytes + 4 * k);
        blocks.push_back(std::move(b));
        m_to.writeWords32(a, bytes, n);
    }
    bool checkWords32(hw::addr_t a, const u8* bytes, u32 n) override { return m_to.checkWords32(a, bytes, n); }

private:
    sim::Board& m_to;
};

class SelfTestWords : public BusTest, public ::testing::WithParamInterface<u16> {};

TEST_P(SelfTestWords, EveryRamBlockHoldsTheRoundsWords) {
    const bool vl = GetParam() == 0xF117;
    build(GetParam(), vl ? 2 : 6);
    // Another user of rand() changes nothing in the self-test's words.
    std::srand(99);
    (void)std::rand();
    Recorder rec(*board);
    hw::install(&rec);
    const bool ok = init();
    hw::install(board.get());
    ASSERT_TRUE(ok);

    const u32 words = vl ? 0x4800 / 4 : 0x4000 / 4, first = vl ? words : 2048;
    const hw::addr_t bram = api->m_FPGA_BRAM_p.addr(), bram3 = api->m_FPGA_BRAM3_p.addr();
    std::vector<Recorder::Block> want;
    auto block = [&](hw::addr_t at, u32 n, auto word) {
        Recorder::Block b{at, std::vector<u32>(n)};
        for (u32 k = 0; k < n; ++k) b.words[k] = word(k);
        want.push_back(std::move(b));
    };
    // 1000 rounds of multiples of the round (the second RAM one round ahead).
    for (u32 r = 0; r < 1000; ++r) {
        block(bram, first, [&](u32 k) { return k * r; });
        if (!vl) block(bram3, 2048, [&](u32 k) { return k * (r + 1); });
    }
    // 100 passes of the eight patterns, each pass adding rand()'s next words.
    static const u32 kPattern[8] = {0x12345678, 0x00000000, 0xFFFFFFFF, 0x55555555,
                                    0xAAAAAAAA, 0x55AA55AA, 0x00FF00FF, 0xFF00FF00};
    std::vector<u32> buf(words);
    for (u32 k = 0; k < words; ++k) buf[k] = kPattern[k % 8];
    std::srand(1);
    for (u32 p = 0; p < 100; ++p) {
        block(bram, first, [&](u32 k) { return buf[k]; });
        if (!vl) block(bram3, 2048, [&](u32 k) { return buf[2048 + k]; });
        for (u32& w : buf) w += u32(std::rand());
    }
    // Cleared at the end.
    block(bram, first, [](u32) { return 0u; });
    if (!vl) block(bram3, 2048, [](u32) { return 0u; });

    ASSERT_EQ(rec.blocks.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(rec.blocks[i].at, want[i].at) << "block " << i;
        ASSERT_EQ(rec.blocks[i].words, want[i].words) << "block " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, SelfTestWords, ::testing::Values(u16(0xF116), u16(0xF117)),
                         [](const auto& i) { return testnames::fpga(i.param, i.param == 0xF117 ? 2 : 6); });

// A RAM bit stuck low where the test's words set it only late (a late
// round's multiples, or a pass's random words) fails the self-test with that
// RAM's code, after the accesses, and leaving the bytes, that a bus of single
// accesses gives.
struct LateFault {
    u16 version;
    u8 revision;
    int ram;  // 0 first half, 1 second half, 3 Velocitor page RAM
    u32 word, bit;
    int code;
};

class SelfTestLateFaults : public BusTest, public ::testing::WithParamInterface<LateFault> {
protected:
    struct Outcome {
        std::string message;
        u64 accesses = 0;
        std::vector<std::vector<u8>> rams;
    };
    Outcome run(bool singleAccesses) {
        const LateFault& c = GetParam();
        if (api) host.callVoid([&] { api->DeleteObj(); });
        api = nullptr;
        testreset::resetAll();
        build(c.version, c.revision);
        sim::PageRam* rams[] = {&sm().ram0(), &sm().ram1(), &sm().addrRam(), &sm().vlRam()};
        // Word k's bytes are big-endian: bit b of the word is bit b % 8 of byte 4 k + 3 - b / 8.
        rams[c.ram]->stickBit(4 * c.word + 3 - c.bit / 8, c.bit % 8, false);
        testkit::SingleAccessBus single(*board);
        if (singleAccesses) hw::install(&single);
        const u64 before = board->accessCount();
        EXPECT_FALSE(init());
        hw::install(board.get());
        Outcome o;
        o.message = lastError() ? lastError()->message : "";
        o.accesses = board->accessCount() - before;
        for (sim::PageRam* r : rams) o.rams.push_back(r->bytes());
        return o;
    }
};

TEST_P(SelfTestLateFaults, FailWithTheRamsCodeAsOverSingleAccesses) {
    const Outcome blocks = run(false), single = run(true);
    char want[64];
    std::snprintf(want, sizeof want, "Reset to solve: BRAM failed - code %d", GetParam().code);
    EXPECT_EQ(blocks.message, want);
    EXPECT_EQ(single.message, want);
    EXPECT_EQ(blocks.accesses, single.accesses);
    EXPECT_GT(blocks.accesses, 1000000u);  // found late, not in the first rounds
    EXPECT_EQ(blocks.rams, single.rams);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, SelfTestLateFaults,
    ::testing::Values(LateFault{0xF116, 6, 0, 2047, 20, 1},   // 2047 r reaches bit 20 from round 513
                      LateFault{0xF116, 6, 1, 1000, 22, 52},  // 1000 (r + 1) stays below bit 22: a random pass
                      LateFault{0xF110, 3, 0, 2047, 20, 1},   // the one RAM tested
                      LateFault{0xF110, 3, 0, 5, 23, 50},     // a random pass
                      LateFault{0xF117, 2, 3, 4607, 21, 2},   // 4607 r reaches bit 21 from round 456
                      LateFault{0xF117, 2, 3, 0, 31, 3}),     // word 0 is 0 in every round
    [](const auto& i) {
        return testnames::fpga(i.param.version, i.param.revision) + "_ram" + std::to_string(i.param.ram) + "_word" +
               std::to_string(i.param.word) + "_bit" + std::to_string(i.param.bit);
    });

}  // namespace
}  // namespace bustest
