// The job's image of the part: the file's bytes, padding and erased pages to
// the part's end, the erased pages mapped only once the host first needs them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "JobImage.h"
#include "SimHost.h"

namespace {

// The memory mappings that lie in [from, to), from /proc/self/maps.
size_t mappingsIn(const u8* from, const u8* to) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    size_t n = 0;
    while (std::getline(maps, line)) {
        unsigned long b = 0, e = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &b, &e) != 2) continue;
        if (b < reinterpret_cast<unsigned long>(to) && e > reinterpret_cast<unsigned long>(from)) ++n;
    }
    return n;
}

TEST(PartImage, ErasedPagesAreMappedWhenTheHostFirstReadsTheImage) {
    const sim::NandGeometry g;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("job_image_" + std::to_string(::getpid()) + ".img")).string();
    // One block and a page of bytes that are not erased (the file ends inside a memory page).
    std::vector<u8> file(nandjob::PartImage::kBlockBytes + g.pageBytes());
    for (size_t i = 0; i < file.size(); ++i) file[i] = u8(i * 7 + 1) == 0xFF ? 0 : u8(i * 7 + 1);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    nandjob::PartImage img(path, 0);
    std::filesystem::remove(path);
    ASSERT_EQ(img.size(), nandjob::PartImage::kBlockBytes * g.totalBlocks());
    EXPECT_EQ(img.fileBlocks(), 2u);
    EXPECT_TRUE(img.holdsData(0));
    EXPECT_TRUE(img.holdsData(1));
    EXPECT_FALSE(img.holdsData(2));
    const u8* end = img.base() + img.size();
    const size_t before = mappingsIn(img.base(), end);
    EXPECT_LE(before, 4u);  // the file, the padding, the reserve

    sim::Host host;
    host.setImageView({img.base(), img.size()}, [&] { img.present(); });
    EXPECT_EQ(mappingsIn(img.base(), end), before);
    u8* at = nullptr;
    ASSERT_EQ(host.ImageBufGet(img.size() - 16, &at, 16), 16u);
    EXPECT_GT(mappingsIn(img.base(), end), before + 100);
    EXPECT_TRUE(std::all_of(at, at + 16, [](u8 v) { return v == 0xFF; }));
    // The file's bytes, then 0xFF to the end of the second block and beyond.
    EXPECT_TRUE(std::equal(file.begin(), file.end(), img.data()));
    const u8* pad = img.data() + file.size();
    const u8* third = img.data() + 3 * nandjob::PartImage::kBlockBytes;
    EXPECT_TRUE(std::all_of(pad, third, [](u8 v) { return v == 0xFF; }));
    EXPECT_TRUE(img.erasedAt(img.data() + 2 * nandjob::PartImage::kBlockBytes, 10));
}

// Which blocks hold data, for files whose only data byte sits where the
// image reads the file in its last piece, or in a short last block; erased
// blocks, whole or short, hold none.
TEST(PartImage, BlocksHoldDataWhereverTheirFirstByteThatIsNotErasedSits) {
    const sim::NandGeometry g;
    const u64 kBlock = nandjob::PartImage::kBlockBytes;
    struct Case {
        const char* what;
        u64 bytes;               // the file's size
        std::vector<u64> marks;  // offsets of the bytes that are not 0xFF
        std::vector<u32> holding;
    };
    const Case cases[] = {
        {"the last byte of the first block", 2 * kBlock, {kBlock - 1}, {0}},
        {"the first byte of the second block", 2 * kBlock, {kBlock}, {1}},
        {"the byte after the first 512", kBlock, {512}, {0}},
        {"an erased block between two", 3 * kBlock, {0, 3 * kBlock - 1}, {0, 2}},
        {"the last byte of a short last block", kBlock + 3 * g.pageBytes(), {kBlock + 3 * g.pageBytes() - 1}, {1}},
        {"an erased short last block", 2 * kBlock + g.pageBytes(), {kBlock - 2}, {0}},
        {"every block erased", 2 * kBlock + 5 * g.pageBytes(), {}, {}},
    };
    const std::string path =
        (std::filesystem::temp_directory_path() / ("job_image_holds_" + std::to_string(::getpid()) + ".img")).string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> file(c.bytes, 0xFF);
        for (u64 at : c.marks) file[at] = 0xFE;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        nandjob::PartImage img(path, 0);
        const u32 blocks = u32((c.bytes + kBlock - 1) / kBlock);
        EXPECT_EQ(img.fileBlocks(), blocks);
        EXPECT_EQ(img.dataBlocks(), c.holding.size());
        for (u32 b = 0; b < blocks + 2; ++b) {
            const bool holds = std::find(c.holding.begin(), c.holding.end(), b) != c.holding.end();
            EXPECT_EQ(img.holdsData(b), holds) << "block " << b;
            EXPECT_EQ(img.erasedAt(img.base() + u64(b) * kBlock + kBlock / 2, 16), !holds) << "block " << b;
        }
        EXPECT_TRUE(std::equal(file.begin(), file.end(), img.data()));
        EXPECT_TRUE(
            std::all_of(img.data() + c.bytes, img.data() + u64(blocks + 1) * kBlock, [](u8 v) { return v == 0xFF; }));
    }
    std::filesystem::remove(path);
}

}  // namespace
