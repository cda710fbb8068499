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

}  // namespace
