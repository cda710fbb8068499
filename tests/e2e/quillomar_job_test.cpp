// Whole jobs on this part of the management-page schemes "Quillomar2" (0x33)
// and "Quillomar2" (0x41, four languages): every page of every part against
// the management page and the block map worked from the format tables, the
// patched blocks worked from the image's words, then read back.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "BoardJob.h"
#include "QuillomarRows.h"
#include "byteorder.h"

namespace {

using e2e::BoardJob;
using e2e::kPageBytes;
namespace qr = testkit::quillomar_ref;

constexpr u32 kImageBlocks = 96;
constexpr UL kNone = 0xFFFFFFFFu;

class QuillomarJob : public BoardJob {
protected:
    std::set<UL> badOf(u32 s) const { return {bad[s].begin(), bad[s].end()}; }
    u32 unit() const { return e2e::kMain * nPages; }
    // The copy of patched block `source` (and, with ecc, of its ECC block)
    // socket s gets: each word that is not all ones moved to block `to`.
    std::vector<u8> patched(u32 source, UL to, bool ecc) const {
        const auto at = image.begin() + std::ptrdiff_t(size_t(source) * blockBytes());
        std::vector<u8> src(at, at + blockBytes()),
            out(at + (ecc ? blockBytes() : 0), at + (ecc ? 2 : 1) * blockBytes());
        for (size_t i = 0; i + 4 <= src.size(); i += 4) {
            const u32 v = bo::load_be32(&src[i]), b = v / unit();
            if (v == 0xFFFFFFFFu || b == to) continue;
            u8 w[4];
            bo::store_be32(w, u32(v + unit() * (to - b)));
            if (ecc) bo::store_be32(&out[i], qr::parity(w, 4));
            else std::copy(w, w + 4, &out[i]);
        }
        return out;
    }
};

TEST_F(QuillomarJob, ProgramVerifyReadOnThisPart) {
    struct Job {
        UL id;
        UL shared;  // the logical blocks from the runs' end up to it share one block
        UL runsEnd;
        std::vector<std::array<UL, 3>> areas;  // source block, run, offset
    };
    for (const Job& job : {Job{0x33, 192, 82, {{79, 7, 2}}}, Job{0x41, 128, 88, {{80, 8, 2}, {84, 9, 2}}}}) {
        SCOPED_TRACE(job.id);
        module.reset();
        geometry(4096, 64, 80);
        bad = {{{}, {66}, {10, 70}, {5, 30, 200}}};
        host.setValue("Bad block handling type", job.id);
        host.setValue("Quillomar2 - language cnt", 4);
        host.setValue("Check BB Marker In DataFile", 0);
        host.setWorkSpaceSize(u32((job.id == 0x33 ? 100 : 140) * u64(64) * kPageBytes));
        beforePowerUp = [&] {
            for (UL b = job.runsEnd; b < kImageBlocks; ++b) host.select(1, u32(b), false);
        };
        std::vector<u8> img = patternImage(kImageBlocks);
        // The end of region 1-64 is blank, so that bad blocks may push it out.
        std::fill(img.begin() + std::ptrdiff_t(45 * blockBytes()), img.begin() + std::ptrdiff_t(65 * blockBytes()),
                  0xFF);
        // The patched blocks hold block addresses and erased words.
        for (const auto& a : job.areas)
            for (u32 w = 0; w < blockBytes() / 4; ++w)
                bo::store_be32(&img[size_t(a[0]) * blockBytes() + 4 * w],
                               w % 3 ? u32((w % 120) * unit() + w % 11) : 0xFFFFFFFFu);
        start(img);
        eraseProgramVerify();
        for (u32 s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            EXPECT_FALSE(failed(s));
            const std::set<UL> b = badOf(s);
            const auto mgmt = qr::mgmtPage(job.id, b, testkit::partGeometry(), 4);
            const qr::Numbers n = qr::numbers(job.id, b, 4096, job.id == 0x33 ? 3 : 4);
            std::map<UL, std::vector<u8>> generated;  // logical block -> its bytes on this socket
            for (const auto& a : job.areas) {
                const UL to = n.runs[a[1]] + a[2];
                generated[a[0]] = patched(u32(a[0]), to, false);
                generated[a[0] + 1] = patched(u32(a[0]), to, true);
            }
            std::set<UL> used;
            for (u32 l = 0; l < job.runsEnd; ++l) {
                const UL q = qr::mapped(job.id, b, 4096, 4, l);
                if (q == kNone) {
                    EXPECT_TRUE(l >= 45 && l < 65) << l;  // only the blank tail leaves its region
                    continue;
                }
                used.insert(q);
                for (u32 p = 0; p < nPages; ++p) {
                    std::vector<u8> want = imagePage(l, p);
                    if ((l == 0 || l == 65) && p == 0) want = mgmt;
                    else if (generated.count(l))
                        want.assign(generated[l].begin() + std::ptrdiff_t(p * kPageBytes),
                                    generated[l].begin() + std::ptrdiff_t((p + 1) * kPageBytes));
                    ASSERT_TRUE(content(s, u32(q), p) == want) << "logical " << l << " page " << p << " on " << q;
                }
            }
            for (u32 q = 0; q < nBlocks; ++q) {
                if (!used.count(q)) {
                    ASSERT_TRUE(bad[s].count(q) ? untouched(s, q) : erased(s, q)) << "block " << q;
                }
            }
            // Read back: the image, the generated pages where the scheme puts them.
            const auto back = read(s);
            for (u32 l = 0; l < job.runsEnd; ++l) {
                if (qr::mapped(job.id, b, 4096, 4, l) == kNone) continue;
                for (u32 p = 0; p < nPages; p += 21) {
                    const auto want = content(s, u32(qr::mapped(job.id, b, 4096, 4, l)), p);
                    EXPECT_TRUE(imagePage(back, l, p) == want) << l << "/" << p;
                }
            }
        }
        // Sockets with bad blocks in 1-64 left the blank tail out.
        EXPECT_EQ(qr::mapped(job.id, badOf(2), 4096, 4, 64), kNone);
        finish();
    }
}

}  // namespace
