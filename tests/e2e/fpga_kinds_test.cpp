// One job on every FPGA the bus object accepts: an image of several windows
// programmed and verified, each part compared page by page with the image.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "BoardJob.h"
#include "TestNames.h"
#include "MassStorage.h"

namespace {

using e2e::BoardJob;

struct FpgaRow {
    u16 version;
    u8 revision;
    bool stream;  // windows the host's mass storage may stream (the Velocitor road)
};

std::string RowName(const ::testing::TestParamInfo<FpgaRow>& i) {
    return testnames::fpga(i.param.version, i.param.revision) + (i.param.stream ? "_stream" : "");
}

class FpgaKinds : public BoardJob, public ::testing::WithParamInterface<FpgaRow> {
protected:
    static constexpr u32 kWindowBlocks = 4;

    // Blocks [first, first + n) of the image, as the host hands them out.
    ImagePageInfo window(u32 first, u32 n) {
        const u64 off = u64(first) * blockBytes();
        ImagePageInfo w{};
        w.beg_data_p = image.data() + off;
        w.end_data_p = image.data() + off + u64(n) * blockBytes() - 1;
        w.beg_data_offset = u32(off);
        w.beg_data_offset_hi = u32(off >> 32);
        w.beg_sector = first;
        w.num_sectors = n;
        w.data_src_type = 1;
        if (GetParam().stream) {
            w.data_src_type = 4;
            board->massStorage().seek(off);  // the host primes its stream at the window it presents
        }
        return w;
    }
    // A pattern image of `blocks` blocks, streamed where the row does; erase,
    // then program and verify window by window: no socket fails.
    void startEraseProgramVerify(u32 blocks) {
        start(patternImage(blocks));
        if (GetParam().stream) board->massStorage().connect(host);
        host.setStep(0);
        EXPECT_EQ(host.call([&] { return alg->Erase(); }), 0) << lastError();
        byWindows(3);
        byWindows(10);
        EXPECT_TRUE(host.verdicts().empty());
    }
    // Program (step 3) or verify (step 10) window by window; each must pass.
    void byWindows(u32 step) {
        host.setStep(step);
        for (u32 first = 0; first < imageBlocks(); first += kWindowBlocks) {
            ImagePageInfo w = window(first, std::min(kWindowBlocks, imageBlocks() - first));
            host.watchWindow(w);
            EXPECT_EQ(host.call([&] { return step == 3 ? paged->Program(w) : paged->Verify(w); }), 0)
                << "step " << step << " window " << first << " " << lastError();
        }
    }
};

TEST_P(FpgaKinds, AnImageOfThreeWindowsLandsPageByPageOnEverySocket) {
    cfg.fpgaVersion = GetParam().version;
    cfg.fpgaRevision = GetParam().revision;
    geometry(48, 64, 6);  // whole blocks of 512-byte stream units
    bad = {{{5}, {}, {2, 11}, {1, 8, 9, 10}}};
    host.setValue("Bad block handling type", 1);
    startEraseProgramVerify(12);
    for (u32 s = 0; s < 4; ++s)
        for (u32 b = 0; b < imageBlocks(); ++b)
            for (u32 p = 0; p < nPages; ++p)
                ASSERT_EQ(content(s, skipped(s, b), p), imagePage(b, p))
                    << "socket " << s << " block " << b << " page " << p;
    if (GetParam().stream) {
        EXPECT_GT(board->massStorage().loads(), 0u);
        for (const auto& v : board->massStorage().violations()) ADD_FAILURE() << v;
    }
    for (const auto& v : board->violations()) ADD_FAILURE() << v;
    finish();
}

// "Helmvoy K210 0.4" (0xB6), its data one image block behind each Start:
// partition 0 keeps its blocks in place, so a bad block there leaves that
// image block off its socket alone (it has no block there); partition 1
// skips. The stream cannot leave one socket out of a block: such a window
// takes the state-machine road, and every socket passes.
TEST_P(FpgaKinds, ABlockLeftOffOneSocketFailsNoSocket) {
    cfg.fpgaVersion = GetParam().version;
    cfg.fpgaRevision = GetParam().revision;
    geometry(16, 64, 4);
    bad = {{{}, {}, {8}, {1}}};
    host.setValue("Bad block handling type", 0xB6);
    host.setValue("Check BB Marker In DataFile", 0);
    host.setValue("QMP Max Partitions", 2);
    host.setValue("QMP Data Offset", nPages * e2e::kPageBytes);
    const u32 parts[2][3] = {{0, 5, 4}, {6, 15, 5}};
    for (u32 p = 0; p < 2; ++p) {
        const std::string n = "QMP Partition " + std::to_string(p);
        host.setValue(n + " Start", parts[p][0]);
        host.setValue(n + " End", parts[p][1]);
        host.setValue(n + " Length", parts[p][2]);
    }
    startEraseProgramVerify(12);
    for (u32 s = 0; s < 4; ++s) {
        // Partition 0: image block l on block l - 1, none where that is bad;
        // partition 1: from Start - 1 over the good blocks.
        std::map<u32, u32> at;
        for (u32 l = 1; l <= parts[0][2]; ++l)
            if (!bad[s].count(l - 1)) at[l] = l - 1;
        for (u32 i = parts[1][0], q = parts[1][0] - 1; i <= parts[1][0] + parts[1][2]; ++i, ++q) {
            while (bad[s].count(q)) ++q;
            if (i > parts[1][0]) at[i] = q;
        }
        EXPECT_EQ(at.size(), s == 3 ? 8u : 9u) << s;
        for (const auto& [l, q] : at)
            for (u32 p = 0; p < nPages; ++p)
                ASSERT_EQ(content(s, q, p), imagePage(l, p)) << "socket " << s << " block " << l << " page " << p;
        for (u32 b : bad[s]) EXPECT_TRUE(untouched(s, b)) << s << " " << b;
    }
    if (GetParam().stream) {
        EXPECT_TRUE(host.logContains("Velocitor: block 2 has no block on DUT1: blocks 0 to 3 take the state-machine "
                                     "road\n"));
        for (const auto& v : board->massStorage().violations()) ADD_FAILURE() << v;
    }
    for (const auto& v : board->violations()) ADD_FAILURE() << v;
    finish();
}

INSTANTIATE_TEST_SUITE_P(Boards, FpgaKinds,
                         ::testing::Values(FpgaRow{0x000C, 0, false},                             // standard
                                           FpgaRow{0xF116, 2, false}, FpgaRow{0xF110, 3, false},  // accelerated
                                           FpgaRow{0xF111, 3, false}, FpgaRow{0xF116, 4, false},
                                           FpgaRow{0xF110, 6, false}, FpgaRow{0xF111, 5, false},
                                           FpgaRow{0xF112, 2, true}, FpgaRow{0xF117, 2, true},  // Velocitor
                                           FpgaRow{0xF117, 2, false}),
                         RowName);

}  // namespace
