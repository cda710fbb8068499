// Whole jobs of the image-header UBI schemes on four sockets with different
// bad blocks: the partition table in the image's first block, program, verify
// and read pass, and every part holds, page by page, each partition's image
// blocks on its good blocks, the header page at page 0 of every free block of
// a UBI partition (erased after it), bad blocks untouched and the rest erased.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>

#include "PartitionJob.h"
#include "RefBch.h"
#include "UbiImage.h"

namespace {

using ubitest::Rec;

// A UBI partition, a plain one, a UBI one whose device range starts on a bad block.
const std::vector<Rec> kRecs = {{0, 6, 0, 12, 1}, {6, 8, 12, 14, 0}, {14, 5, 26, 12, 1}};

class UbiJob : public e2e::PartitionJob, public ::testing::WithParamInterface<u32> {
protected:
    // The image: the header block, the data, the free blocks erased.
    std::vector<u8> ubiImage(u32 id) const {
        const u32 real = ubitest::realBlocks(kRecs), blocks = real + ubitest::freeBlocks(kRecs);
        std::vector<u8> img = patternImage(blocks);
        std::vector<u8> head(blockBytes(), 0xFF);
        const u32 stride = id == 0x104 ? 2112 : id == 0x11a ? e2e::kPageBytes : 0;
        ubitest::writeHeaderPages(head, stride);
        ubitest::writeTable(head, kRecs, false);
        std::copy(head.begin(), head.end(), img.begin());
        std::fill(img.begin() + std::ptrdiff_t(real * blockBytes()), img.end(), u8(0xFF));
        return img;
    }
    // The header page expected on the free blocks of partition i.
    std::vector<u8> headerPage(u32 id, u32 i) const {
        if (id != 0xfa) {
            const u64 at = u64(id == 0x104 ? 2112 : e2e::kPageBytes) * (i + 1);
            return {image.begin() + std::ptrdiff_t(at), image.begin() + std::ptrdiff_t(at + e2e::kPageBytes)};
        }
        return {};  // GRAVLIN's page is checked field by field (checkGravlin)
    }
    // GRAVLIN: the standard header with the partition's image sequence, CRC by
    // zlib, in reversed 4-byte groups; 0xFF to the main area's end; each
    // sector's parity a BCH-4 codeword.
    void checkGravlin(const std::vector<u8>& pg, u32 i) const {
        const u8* seq = image.data() + (u64(kRecs[i].lstart) + 1) * blockBytes() + 24;
        u8 std60[60] = {0x55, 0x42, 0x49, 0x23, 1};
        std60[18] = 0x08;
        std60[22] = 0x10;
        for (int k = 0; k < 4; ++k) std60[24 + k] = seq[3 - k];
        u8 want[64];
        std::copy(std60, std60 + 60, want);
        const u32 crc = u32(~crc32(0, std60, 60));
        for (int k = 0; k < 4; ++k) want[60 + k] = u8(crc >> (24 - 8 * k));
        for (int g = 0; g < 64; g += 4) std::reverse(want + g, want + g + 4);
        ASSERT_TRUE(std::equal(want, want + 64, pg.begin()));
        for (u32 b = 64; b < e2e::kMain; ++b) ASSERT_EQ(pg[b], 0xFF) << b;
        static const refbch::Field f(14, 0x5803);
        for (u32 sct = 0; sct < 8; ++sct) {
            std::vector<u8> bytes(pg.begin() + 512 * sct, pg.begin() + 512 * (sct + 1));
            bytes.insert(bytes.end(), pg.begin() + e2e::kMain + 16 * sct, pg.begin() + e2e::kMain + 16 * sct + 16);
            refbch::Word w(bytes.size() * 8);
            for (std::size_t b = 0; b < w.size(); ++b) w[w.size() - 1 - b] = (bytes[b / 8] >> (7 - b % 8)) & 1;
            EXPECT_TRUE(refbch::isCodeword(f, w, 4)) << "sector " << sct;
        }
    }
};

TEST_P(UbiJob, FourSocketsPageByPage) {
    const u32 id = GetParam();
    geometry(64, 4, 8);
    host.setValue("Bad block handling type", id);
    // Socket index 1 skips in both UBI partitions, 2 at partition 2's start, 3
    // is three blocks short in partition 0 (its last three free blocks go).
    bad = {{{}, {3, 13, 30}, {11, 26, 27}, {1, 5, 9}}};
    start(ubiImage(id));
    ASSERT_TRUE(host.verdicts().empty()) << "power-up failed a socket";
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty()) << "program or verify failed a socket";
    const u32 real = ubitest::realBlocks(kRecs);
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        std::map<u32, u32> data;    // physical -> logical
        std::map<u32, u32> header;  // physical -> partition
        u32 freeAt = real, missing = 0;
        for (u32 i = 0; i < kRecs.size(); ++i) {
            const Rec& r = kRecs[i];
            std::vector<u32> good;
            for (u32 q = r.pstart; q < r.pstart + r.psize; ++q)
                if (!bad[s].count(q)) good.push_back(q);
            for (u32 j = 0; j < r.lsize; ++j) data[good[j]] = 1 + r.lstart + j;
            if (r.ubi != 1) continue;
            for (u32 k = 0; k < r.psize - r.lsize; ++k, ++freeAt) {
                if (r.lsize + k < good.size()) header[good[r.lsize + k]] = i;
                else ++missing;
            }
        }
        EXPECT_EQ(missing, std::vector<u32>({0, 2, 3, 3})[s]) << "free blocks without a good block";
        for (u32 q = 0; q < nBlocks; ++q) {
            SCOPED_TRACE("block " + std::to_string(q));
            if (bad[s].count(q)) {
                EXPECT_TRUE(untouched(s, q));
            } else if (auto d = data.find(q); d != data.end()) {
                for (u32 p = 0; p < nPages; ++p) ASSERT_TRUE(content(s, q, p) == imagePage(d->second, p)) << p;
            } else if (auto hp = header.find(q); hp != header.end()) {
                const std::vector<u8> pg = content(s, q, 0);
                if (id == 0xfa) checkGravlin(pg, hp->second);
                else EXPECT_TRUE(pg == headerPage(id, hp->second));
                for (u32 p = 1; p < nPages; ++p) EXPECT_EQ(board->part(s).page(q * nPages + p), nullptr) << p;
            } else {
                EXPECT_TRUE(erased(s, q));
            }
        }
        const std::vector<u8> back = read(s);
        for (const auto& [q, l] : data)
            for (u32 p = 0; p < nPages; ++p) ASSERT_TRUE(imagePage(back, l, p) == imagePage(l, p)) << "read " << l;
    }
    finish();
}

INSTANTIATE_TEST_SUITE_P(Members, UbiJob, ::testing::Values(0xfau, 0x104u, 0x11au),
                         [](const ::testing::TestParamInfo<u32>& i) {
                             return i.param == 0xfa ? "Gravlin" : i.param == 0x104 ? "T7xx" : "Ubifs";
                         });

}  // namespace
