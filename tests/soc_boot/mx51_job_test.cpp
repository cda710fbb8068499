// "Skip_MX51" in a whole job on this part's pages (4096 + 224 bytes) with a
// smaller block count: program, verify and read on four sockets, then every
// page of every part against the layout worked out from its bad blocks: the
// body by plain skipping, the work-space copy in pages 0 to 3 of the four
// highest good blocks, the "BADT" page, nothing elsewhere.
#include <gtest/gtest.h>

#include <set>

#include "../e2e/BoardJob.h"
#include "ImxBootRows.h"

namespace {

using e2e::BoardJob;
using e2e::kPageBytes;
using namespace testkit::imxboot;

constexpr u32 kBlocks = 96, kPages = 8, kMax = 6, kWs = 17280;

TEST_F(BoardJob, SkipMx51ProgramsVerifiesReadsAndLandsPageByPage) {
    geometry(kBlocks, kPages, kMax);
    bad = {{{}, {2, kBlocks - 1}, {1, 7, 60}, {5, kBlocks - 3, kBlocks - 2}}};
    host.setValue("Bad block handling type", 0xb1);
    std::vector<u8> img = patternImage(kBlocks);
    const std::size_t wsAt = std::size_t(kBlocks - 4) * blockBytes();
    {
        std::vector<u8> ws(img.begin() + std::ptrdiff_t(wsAt), img.begin() + std::ptrdiff_t(wsAt + kWs));
        putTemplate(ws, 26, mx51Entries());
        std::copy(ws.begin(), ws.end(), img.begin() + std::ptrdiff_t(wsAt));
        std::copy_n("BADT", 4, img.begin() + std::ptrdiff_t(std::size_t(kMx51BadtBlock) * blockBytes()));
    }
    start(img);
    EXPECT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    const std::vector<u8> tmpl(image.begin() + std::ptrdiff_t(wsAt), image.begin() + std::ptrdiff_t(wsAt + kWs));

    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        const std::set<UL> listed(bad[s].begin(), bad[s].end());
        std::vector<std::string> faults;
        std::set<u32> used;
        // The body: logical blocks below D - M - 3 (D - M - 4 kept selected by the host).
        for (u32 l = 0; l + kMax + 4 <= kBlocks; ++l) {
            const u32 q = skipped(s, l);
            used.insert(q);
            for (u32 p = 0; p < nPages; ++p) {
                if (l == kMx51BadtBlock && p == 0) {
                    mx51Badt(imagePage(l, 0), content(s, q, 0), listed, "BADT page", faults);
                    continue;
                }
                EXPECT_TRUE(content(s, q, p) == imagePage(l, p)) << "block " << l << " page " << p;
            }
        }
        // The top four: the copy in pages 0 to 3, the image after.
        for (u32 k = 0; k < 4; ++k) {
            const u32 l = kBlocks - 1 - k, q = goodDown(listed, k, kBlocks);
            used.insert(q);
            std::vector<u8> got;
            for (u32 p = 0; p < 4; ++p) {
                const std::vector<u8> page = content(s, q, p);
                got.insert(got.end(), page.begin(), page.end());
            }
            mx51Copy(tmpl, got, listed, kBlocks, kMax, mx51Entries(), "copy in logical " + std::to_string(l), faults);
            for (u32 p = 4; p < nPages; ++p)
                EXPECT_TRUE(content(s, q, p) == imagePage(l, p)) << "block " << l << " page " << p;
        }
        for (const auto& f : faults) ADD_FAILURE() << f;
        for (u32 q = 0; q < nBlocks; ++q)
            if (!used.count(q)) {
                EXPECT_TRUE(bad[s].count(q) ? untouched(s, q) : erased(s, q)) << "block " << q;
            }

        // Read brings back what lies on the part, block by logical block.
        const std::vector<u8> back = read(s);
        for (u32 l = 0; l < kBlocks; ++l) {
            if (l + kMax + 4 > kBlocks && l + 4 < kBlocks) continue;  // not in the job
            const u32 q = l + 4 >= kBlocks ? goodDown(listed, kBlocks - 1 - l, kBlocks) : skipped(s, l);
            for (u32 p = 0; p < nPages; ++p)
                EXPECT_TRUE(imagePage(back, l, p) == content(s, q, p)) << "read block " << l << " page " << p;
        }
    }
    finish();
}

}  // namespace
