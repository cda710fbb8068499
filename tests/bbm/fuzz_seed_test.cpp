// Every registered scheme has a seed in the scheme fuzz target's corpus (its
// identifier in the seed's first two bytes, little-endian), and every
// header-reading scheme one in the image-header target's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "../fuzz/ImageHeaderSchemes.h"
#include "BadBlockMgr.h"

namespace {

namespace fs = std::filesystem;
const fs::path kCorpus = fs::path(NANDALG_SOURCE_DIR) / "tests" / "fuzz" / "corpus";

// The first `n` bytes of every seed in a corpus folder, read as a number (little-endian).
std::set<UL> seedKeys(const fs::path& dir, int n) {
    std::set<UL> keys;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream f(e.path(), std::ios::binary);
        unsigned char b[2] = {};
        if (!f.read(reinterpret_cast<char*>(b), n)) continue;
        keys.insert(n == 2 ? UL(b[0] | b[1] << 8) : UL(b[0]));
    }
    return keys;
}

UL idOf(BadBlockMgr::BBQueryFunc q) {
    void* a = nullptr;
    q(BadBlockMgr::BBQ_UNIQUE_ID, &a);
    return UL(std::uintptr_t(a));
}

}  // namespace

TEST(FuzzSeeds, EveryRegisteredSchemeHasOne) {
    const std::set<UL> seeded = seedKeys(kCorpus / "scheme", 2);
    ASSERT_GT(BadBlockMgr::iNumBBQEntries, 0);
    for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
        const UL id = idOf(BadBlockMgr::BBQ_Ptrs[i]);
        EXPECT_TRUE(seeded.count(id)) << "scheme 0x" << std::hex << id << " has no seed in tests/fuzz/corpus/scheme";
    }
}

TEST(FuzzSeeds, EveryHeaderSchemeHasOne) {
    const std::set<UL> seeded = seedKeys(kCorpus / "image_header", 1);
    for (std::size_t i = 0; i < fuzzkit::kImageHeaderSchemes.size(); ++i)
        EXPECT_TRUE(seeded.count(UL(i))) << "scheme 0x" << std::hex << fuzzkit::kImageHeaderSchemes[i]
                                         << " has no seed in tests/fuzz/corpus/image_header";
}
