// The job runner: whole jobs from argv on the simulated programmer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <set>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ListPageRows.h"
#include "MixedPairRows.h"
#include "RowJob.h"
#include "SchemeHarness.h"
#include "nandjob.h"
#include "types.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kPage = 4096 + 224;
constexpr size_t kBlock = 64 * kPage;

class JobTest : public ::testing::Test {
protected:
    JobTest() {
        dir = fs::path(::testing::TempDir()) /
              ("nandjob_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(getpid()));  // other builds may run the same test at the same time
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~JobTest() override { fs::remove_all(dir); }

    // An image of whole blocks: distinct main bytes per page, erased spare bytes.
    std::string writeImage(size_t blocks) {
        image.assign(blocks * kBlock, 0xFF);
        for (size_t row = 0; row < blocks * 64; ++row)
            for (size_t i = 0; i < 4096; ++i) image[row * kPage + i] = u8((row * 131 + i * 7 + (i >> 8)) & 0xFF);
        const std::string path = (dir / "image.bin").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
        return path;
    }
    // Every block of a dump outside `holding` is erased (a factory bad block keeps its mark).
    static void expectRestErased(const std::vector<u8>& raw, const std::set<u32>& holding) {
        for (size_t q = 0; q * kBlock < raw.size(); ++q) {
            if (holding.count(u32(q))) continue;
            const auto beg = raw.begin() + std::ptrdiff_t(q * kBlock);
            const size_t off = std::find_if(beg, beg + std::ptrdiff_t(kBlock), [](u8 v) { return v != 0xFF; }) - beg;
            if (off != kBlock) {
                EXPECT_EQ(off % kPage, 4096u) << "block " << q << " holds data at byte " << off;
            }
        }
    }
    // A dump as the part holds it: the .bin file, the blocks its .erased list
    // names (holes in the file, reading 0x00) read as erased.
    static std::vector<u8> dumped(const fs::path& bin) {
        std::ifstream in(bin, std::ios::binary);
        std::vector<u8> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ifstream list(fs::path(bin).replace_extension(".erased"));
        for (size_t first, last; list >> first && list.get() == '-' && list >> last;)
            std::fill(raw.begin() + std::ptrdiff_t(std::min(raw.size(), first * kBlock)),
                      raw.begin() + std::ptrdiff_t(std::min(raw.size(), (last + 1) * kBlock)), u8(0xFF));
        return raw;
    }
    std::string writeFile(const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        std::ofstream(path) << text;
        return path;
    }
    int run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return nandjob::run(args, out, err);
    }
    // The summary row of a socket.
    std::string row(int socket) const {
        std::istringstream in(out.str());
        std::string line;
        bool table = false;
        while (std::getline(in, line)) {
            if (line.rfind("socket  result", 0) == 0) table = true;
            else if (table && line.rfind(std::to_string(socket) + " ", 0) == 0) return line;
        }
        return "";
    }

    fs::path dir;
    std::vector<u8> image;
    std::ostringstream out, err;
};

TEST_F(JobTest, AJobOfTwoSocketsProgramsVerifiesAndReadsBackTheImage) {
    const std::string img = writeImage(3);
    const std::string settings = writeFile("job.txt", "# the scheme\nBad block handling type = 1\n\n");
    const std::string readTo = (dir / "read.bin").string();
    ASSERT_EQ(run({"--sockets", "1,3", "--bad", "3:1", "--settings", settings, "--image", img, "--read-to", readTo,
                   "powerup", "erase", "blank", "program", "verify", "read", "powerdown"}),
              nandjob::kPass)
        << out.str() << err.str();
    EXPECT_NE(out.str().find("Bad blocking scheme = Skip Bad Blocks"), std::string::npos);
    EXPECT_NE(out.str().find("read: socket 1 matches the image"), std::string::npos);
    EXPECT_NE(row(1).find("pass"), std::string::npos) << out.str();
    EXPECT_NE(row(3).find("pass"), std::string::npos);
    EXPECT_EQ(row(2), "");                             // not in the job
    EXPECT_EQ(row(3).substr(row(3).size() - 1), "1");  // its bad block found
    EXPECT_NE(out.str().find("virtual device time"), std::string::npos);
    std::ifstream in(readTo, std::ios::binary);
    std::vector<u8> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(back == image);
}

// The stand-alone partition layouts on this part, four sockets with bad blocks
// inside their image areas, an image that lies wholly in their data blocks.
TEST_F(JobTest, TheStandalonePartitionSchemesRunOnThisPart) {
    const std::string img = writeImage(8);
    struct Case {
        const char* name;
        std::string settings;
        std::vector<std::string> bad;
    } cases[] = {
        {"Cedrix MultiPartition",
         "Bad block handling type=0x5d\nCMP: BootCode Parition MaxBB=2\nCMP: Tokens Parition MaxBB=3\n"
         "CMP: Tokens Parition Physical Block starts=12\nCMP: OS Image Parition Physical Block starts=24\n",
         {"2:3", "4:0x7,4095"}},
        {"Multiple Partition Style",
         "Bad block handling type=0x151\nQMP Partition 1 Start=0\nQMP Partition 1 End=3\nQMP Partition 1 Length=4\n"
         "QMP Partition 1 Attribute=0\nQMP Partition 2 Start=4\nQMP Partition 2 End=99\n"
         "QMP Partition 2 Length=4\nQMP Partition 2 Attribute=1\n",
         {"2:2", "3:5,6"}},
        {"BroadCom XOR Remapping",
         "Bad block handling type=0x56\nQMP Partition 1 Start=0\nQMP Partition 1 End=99\nQMP Partition 1 Length=8\n",
         {"2:2033", "3:2032,2039"}},
        {"Mixed style Multiple Partition",
         "Bad block handling type=0xcb\nLarkspin FileSystem Partition Length=4\n",
         {"2:1,2", "3:8"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string settings = c.settings + "Check BB Marker In DataFile=0\n";
        if (std::string(c.name) == "BroadCom XOR Remapping")
            for (int n = 2; n <= 16; ++n) {  // the other partitions not used
                const std::string p = "QMP Partition " + std::to_string(n);
                settings += p + " Start=0xFFFFFFFF\n" + p + " End=0xFFFFFFFF\n" + p + " Length=0\n";
            }
        std::vector<std::string> args = {"--settings", writeFile("job.txt", settings), "--image", img};
        for (const std::string& b : c.bad) args.insert(args.end(), {"--bad", b});
        args.insert(args.end(), {"powerup", "erase", "blank", "program", "verify", "read", "powerdown"});
        ASSERT_EQ(run(args), nandjob::kPass) << out.str() << err.str();
        EXPECT_NE(out.str().find(std::string("Bad blocking scheme = ") + c.name), std::string::npos);
        EXPECT_NE(out.str().find("read: socket 1 matches the image"), std::string::npos) << out.str();
        for (int s = 1; s <= 4; ++s) EXPECT_NE(row(s).find("pass"), std::string::npos) << out.str();
    }
}

// The QMP v2.1 family on this part, four sockets with bad blocks inside the
// partitions (in the fixed first partition of "Helmvoy K210 0.4" too), the
// partition data one image block into the image.
TEST_F(JobTest, TheQmpV21SchemesRunOnThisPart) {
    const std::string img = writeImage(8);
    for (const char* id : {"0x73", "0x10a", "0x125", "0x13c", "0x12a", "0xb6", "0x132"}) {
        SCOPED_TRACE(id);
        const bool oneShort = std::string(id) == "0x132";
        std::string settings = std::string("Bad block handling type=") + id + "\nCheck BB Marker In DataFile=0\n" +
                               "QMP Max Partitions=2\nQMP Data Offset=" + std::to_string((oneShort ? 2 : 1) * kBlock) +
                               "\n";
        const u32 parts[2][3] = {{0, 4, 3}, {5, 99, 2}};  // data: image blocks 1-3 and 6-7
        for (int p = 0; p < 2; ++p) {
            const std::string n = "QMP Partition " + std::to_string(p);
            settings += n + " Start=" + std::to_string(parts[p][0]) + "\n" + n + " End=" + std::to_string(parts[p][1]) +
                        "\n" + n + " Length=" + std::to_string(parts[p][2]) + "\n" + n + " Attribute=2\n";
        }
        std::vector<std::string> args = {"--settings", writeFile("job.txt", settings),
                                         "--image",    img,
                                         "--bad",      "2:2",
                                         "--bad",      "3:5,6",
                                         "--bad",      "4:4"};
        args.insert(args.end(), {"powerup", "erase", "blank", "program", "verify", "read", "powerdown"});
        ASSERT_EQ(run(args), nandjob::kPass) << out.str() << err.str();
        EXPECT_NE(out.str().find("read: socket 1 matches the image"), std::string::npos) << out.str();
        for (int s = 1; s <= 4; ++s) EXPECT_NE(row(s).find("pass"), std::string::npos) << out.str();
    }
}

// The SMP partition skip schemes, the three-style and the mixed IGNORE/SKIP
// schemes on this part: four sockets, bad blocks inside the image areas; the
// job passes, socket 1 reads back, and each socket's dump holds every image
// block page by page where the scheme puts it (the boot blocks a copy of the
// image's first block), an in-place bad block's pages on no socket but its own.
TEST_F(JobTest, TheSmpAndMixedStylePartitionSchemesRunOnThisPart) {
    const std::string img = writeImage(8);
    auto smp = [](const std::vector<std::array<u32, 3>>& parts) {  // blocks: start, end, length
        std::string t = "SMP Partition Number=" + std::to_string(parts.size()) + "\n";
        for (size_t p = 0; p < parts.size(); ++p) {
            const std::string n = "SMP Partition " + std::to_string(p + 1);
            t += n + " Start=" + std::to_string(parts[p][0] * 64) + "\n" + n +
                 " End=" + std::to_string(parts[p][1] * 64 + 63) + "\n" + n +
                 " Length=" + std::to_string(parts[p][2] * 64) + "\n";
        }
        return t;
    };
    std::string brivola;
    for (int n = 1; n <= 256; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        brivola += n == 1 ? p + " Start=0\n" + p + " End=9\n" + p + " Length=8\n" + p + " Attribute=1\n"
                          : p + " Start=0xFFFFFFFF\n" + p + " End=0xFFFFFFFF\n" + p + " Length=0\n" + p +
                                " Attribute=0xFFFFFFFF\n";
    }
    struct Case {
        const char* name;
        u32 id;
        std::string settings;
        std::vector<std::string> bad;
        // Per shown socket 1 to 4: physical block of each image block (~0u: not written there).
        std::array<std::vector<u32>, 4> at;
        bool bootCopies = false;
    } cases[] = {
        {"Skip with Partition style",
         0x42,
         smp({{0, 5, 4}, {6, 99, 4}}),
         {"2:1", "3:6,7"},
         {{{0, 1, 2, 3, ~0u, ~0u, 6, 7},
           {0, 2, 3, 4, ~0u, ~0u, 6, 7},
           {0, 1, 2, 3, ~0u, ~0u, 8, 9},
           {0, 1, 2, 3, ~0u, ~0u, 6, 7}}}},
        {"Skip with Partition style",
         0x78,
         smp({{0, 3, 1}, {4, 99, 4}}),
         {"2:1"},
         {{{0, 1, 2, ~0u, 4, 5, 6, 7},
           {0, 2, 3, ~0u, 4, 5, 6, 7},
           {0, 1, 2, ~0u, 4, 5, 6, 7},
           {0, 1, 2, ~0u, 4, 5, 6, 7}}},
         true},
        {"Skip with Partition style",
         0x95,
         smp({{0, 3, 2}, {4, 99, 4}}),
         {"2:1"},
         {{{0, 1, 2, 3, 4, 5, 6, 7}, {0, 2, 3, ~0u, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}}}},
        {"Skip with Partition V21 style",
         0xd7,
         smp({{0, 3, 4}, {4, 99, 4}}) + "SWP: Special Range Start Block=4\nSWP: Special Range End Block=3707\n",
         {"3:5"},
         {{{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7}}}},
        {"Multi bad block scheme multi partition style",
         0xf3,
         "ALG_MBBS: Partition 0 Start=0\nALG_MBBS: Partition 0 Length=4\nALG_MBBS: Partition 0 Size=4\n"
         "ALG_MBBS: Partition 1 Start=4\nALG_MBBS: Partition 1 Length=4\nALG_MBBS: Partition 1 Size=4\n",
         {"2:2", "3:5"},
         {{{0, 1, 2, 3, 4, 5, 6, 7},
           {0, 1, ~0u, 3, 4, 5, 6, 7},
           {0, 1, 2, 3, ~0u, ~0u, 6, 7},
           {0, 1, 2, 3, 4, 5, 6, 7}}}},
        {"BBM Mixed MPF Brivola",
         0x153,
         brivola,
         {"2:3", "4:6"},
         {{{0, 1, 2, 3, 4, 5, 6, 7},
           {0, 1, 2, ~0u, 4, 5, 6, 7},
           {0, 1, 2, 3, 4, 5, 6, 7},
           {0, 1, 2, 3, 4, 5, ~0u, 7}}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string settings = "Bad block handling type=" + std::to_string(c.id) +
                                     "\nCheck BB Marker In DataFile=0\n" + c.settings;
        fs::remove_all(dir / "dump");
        std::vector<std::string> args = {"--settings", writeFile("job.txt", settings), "--image", img,
                                         "--dump",     (dir / "dump").string()};
        for (const std::string& b : c.bad) args.insert(args.end(), {"--bad", b});
        args.insert(args.end(), {"powerup", "erase", "blank", "program", "verify", "read", "powerdown"});
        ASSERT_EQ(run(args), nandjob::kPass) << out.str() << err.str();
        EXPECT_NE(out.str().find(std::string("Bad blocking scheme = ") + c.name), std::string::npos);
        EXPECT_NE(out.str().find("read: socket 1 matches the image"), std::string::npos) << out.str();
        for (int s = 1; s <= 4; ++s) {
            SCOPED_TRACE("socket " + std::to_string(s));
            EXPECT_NE(row(s).find("pass"), std::string::npos) << out.str();
            const std::vector<u8> raw = dumped(dir / "dump" / ("socket" + std::to_string(s) + ".bin"));
            std::set<u32> holding;
            for (u32 l = 0; l < 8; ++l) {
                const u32 q = c.at[size_t(s - 1)][l];
                if (q == ~0u) continue;
                holding.insert(q);
                const u32 from = c.bootCopies && l <= 3 ? 0 : l;
                ASSERT_GE(raw.size(), (q + 1) * kBlock) << "block " << l;
                for (size_t p = 0; p < 64; ++p)
                    ASSERT_TRUE(std::equal(image.begin() + std::ptrdiff_t(from * kBlock + p * kPage),
                                           image.begin() + std::ptrdiff_t(from * kBlock + (p + 1) * kPage),
                                           raw.begin() + std::ptrdiff_t(q * kBlock + p * kPage)))
                        << "block " << l << " page " << p;
            }
            expectRestErased(raw, holding);
        }
    }
}

// The block-0 list and table schemes and the top-block header patch on this
// part, with an image of eight blocks: the host presents the part's whole
// image, so the Mode list block (the last of the part's room, on block 0) is
// programmed too. Each socket's dump holds the generated pages worked from the
// formats and every image block where the scheme puts it; the rest is erased.
// (The HKT top blocks lie at the part's end: that job is checked by verify and
// read, without a dump of the whole part.)
TEST_F(JobTest, TheBlockZeroListAndTableSchemesRunOnThisPart) {
    const std::string img = writeImage(8);
    const std::array<std::set<UL>, 4> bad = {{{}, {1}, {3, 5}, {2, 4000}}};  // shown sockets 4 .. 1
    const std::vector<std::string> badArgs = {"--bad", "3:1", "--bad", "2:3,5", "--bad", "1:2,4000"};
    auto skip = [](const std::set<UL>& b, u32 l) {
        for (u32 q = 0, r = 0;; ++q)
            if (!b.count(q) && r++ == l) return q;
    };
    for (u32 id : {0x35u, 0x48u, 0x27u, 0x54u, 0xF7u}) {
        SCOPED_TRACE(id);
        const std::string settings = "Bad block handling type=" + std::to_string(id) +
                                     "\nCheck BB Marker In DataFile=0\n";
        fs::remove_all(dir / "dump");
        std::vector<std::string> args = {"--settings", writeFile("job.txt", settings), "--image", img};
        if (id != 0x54) args.insert(args.end(), {"--dump", (dir / "dump").string()});
        args.insert(args.end(), badArgs.begin(), badArgs.end());
        args.insert(args.end(), {"powerup", "erase", "blank", "program", "verify", "read", "powerdown"});
        const int rc = run(args);
        ASSERT_EQ(rc, nandjob::kPass) << out.str() << err.str();
        EXPECT_NE(out.str().find("read: socket 1 matches the image"), std::string::npos) << out.str();
        if (id == 0x54) continue;
        for (int shown = 1; shown <= 4; ++shown) {
            SCOPED_TRACE("socket " + std::to_string(shown));
            EXPECT_NE(row(shown).find("pass"), std::string::npos) << out.str();
            const std::set<UL>& b = bad[size_t(4 - shown)];
            const std::vector<u8> raw = dumped(dir / "dump" / ("socket" + std::to_string(shown) + ".bin"));
            std::map<u32, std::vector<std::vector<u8>>> want;  // physical block -> its 64 pages
            auto imagePage = [&](u32 l, u32 p) {
                const auto at = image.begin() + std::ptrdiff_t(l * kBlock + p * kPage);
                return std::vector<u8>(at, at + std::ptrdiff_t(kPage));
            };
            auto place = [&](u32 q, u32 l) {
                for (u32 p = 0; p < 64; ++p) want[q].push_back(imagePage(l, p));
            };
            if (id == 0x35 || id == 0x48) {
                // The list block is the last of the part's room, programmed on block 0.
                for (u32 l = 0; l < 8; ++l) place(skip(b, l + 1), l);
                for (u32 p = 0; p < 64; ++p) want[0].push_back(testkit::modeListPage(id == 0x35 ? 4 : 5, b, kPage));
            } else if (id == 0x27) {
                for (u32 l = 0; l < 8; ++l) place(skip(b, l), l);
                want[0][15] = testkit::cedrixListPage(b, 4096, kPage);
            } else {
                for (u32 l = 1; l < 8; ++l) place(skip(b, l), l);
                for (u32 p = 0; p < 64; ++p) want[0].push_back(testkit::skipBbtPage(b, 4096 - 80, p, 4096, kPage));
            }
            for (size_t q = 0; q * kBlock < raw.size(); ++q) {
                auto it = want.find(u32(q));
                for (size_t p = 0; p < 64; ++p) {
                    const auto beg = raw.begin() + std::ptrdiff_t(q * kBlock + p * kPage);
                    if (it != want.end()) {
                        ASSERT_TRUE(std::equal(beg, beg + std::ptrdiff_t(kPage), it->second[p].begin()))
                            << "block " << q << " page " << p;
                    } else if (!b.count(UL(q))) {
                        ASSERT_TRUE(std::all_of(beg, beg + std::ptrdiff_t(kPage), [](u8 v) { return v == 0xFF; }))
                            << "block " << q << " page " << p << " not erased";
                    }
                }
            }
        }
    }
}

TEST_F(JobTest, EveryFpgaKindProgramsTheImageThatReadsBack) {
    const std::string img = writeImage(2);
    for (const char* fpga : {"accelerated", "velocitor"}) {
        EXPECT_EQ(run({"--fpga", fpga, "--sockets", "2,4", "--image", img, "powerup", "program", "verify", "read",
                       "powerdown"}),
                  nandjob::kPass)
            << fpga << "\n"
            << out.str() << err.str();
        EXPECT_NE(out.str().find("read: socket 2 matches the image"), std::string::npos) << fpga;
    }
}

TEST_F(JobTest, AnInjectedProgramFailureFailsItsSocketOnlyAndNamesIt) {
    const std::string img = writeImage(3);
    EXPECT_EQ(run({"--image", img, "--fault", "2:program-page-fail:1:5", "powerup", "program", "verify", "powerdown"}),
              nandjob::kFail)
        << out.str();
    EXPECT_NE(out.str().find("socket 2: FAIL program at 0x00001005 (block 1, page 5)"), std::string::npos) << out.str();
    EXPECT_NE(row(2).find("FAIL    program: program"), std::string::npos) << row(2);
    EXPECT_NE(row(2).find("0x00001005"), std::string::npos);
    for (int s : {1, 3, 4}) EXPECT_NE(row(s).find("pass"), std::string::npos) << row(s);
}

// The last page of a window on the processor road: the verdict names that page.
TEST_F(JobTest, AFailureOnAWindowsLastPageNamesThePage) {
    const std::string img = writeImage(8);  // one window of blocks 0 to 7
    EXPECT_EQ(run({"--image", img, "--fault", "1:program-page-fail:7:63", "powerup", "program", "powerdown"}),
              nandjob::kFail)
        << out.str();
    EXPECT_NE(out.str().find("socket 1: FAIL program at 0x0000703F (block 7, page 63)"), std::string::npos)
        << out.str();
}

// A scheme that programs fewer blocks than the window holds: the Velocitor road
// reads the stream to the window's end without touching the host's window, so
// every part holds the blocks the scheme programmed, as the image has them (the
// job itself fails: the image is cut short).
TEST_F(JobTest, AVelocitorWindowCutByTheSchemeStaysAsTheHostHandedItOut) {
    const std::string img = writeImage(3);
    EXPECT_EQ(run({"--fpga", "velocitor", "--set", "BB: max allowed=4094", "--image", img, "--dump", dir.string(),
                   "powerup", "program", "powerdown"}),
              nandjob::kFail)
        << out.str();
    EXPECT_NE(out.str().find("the scheme programmed 2 blocks, the image holds 3"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("changed the image window"), std::string::npos) << out.str();
    for (int s = 1; s <= 4; ++s) {
        const std::vector<u8> part = dumped(dir / ("socket" + std::to_string(s) + ".bin"));
        ASSERT_EQ(part.size(), 2 * kBlock) << "socket " << s;
        EXPECT_TRUE(std::equal(part.begin(), part.end(), image.begin())) << "socket " << s;
    }
}

// The blocks the scheme leaves out on purpose are not the image's loss; image
// blocks still selected but never programmed are.
TEST_F(JobTest, AnImageTheSchemeCutsShortFailsTheJob) {
    const std::string img10 = writeImage(10);
    std::vector<std::string> qmp = {"--set", "Bad block handling type=0x1a"};
    const u32 parts[16][3] = {{0, 4, 3}, {5, 9, 4}};  // gaps 3-4 and 9
    for (u32 p = 0; p < 16; ++p)
        for (u32 k = 0; k < 3; ++k) {
            static const char* const field[] = {"Start", "End", "Length"};
            qmp.push_back("--set");
            qmp.push_back("QMP Partition " + std::to_string(p + 1) + " " + field[k] + "=" +
                          std::to_string(p < 2 ? parts[p][k] : ~0u));
        }
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
    };
    const std::string cut = "program: the image is cut short: the scheme programmed 6 blocks, the image holds 10\n";
    const Case cases[] = {
        {"skip, processor road", {"--set", "BB: max allowed=4090"}, nandjob::kFail},
        {"skip, state machine", {"--fpga", "accelerated", "--set", "BB: max allowed=4090"}, nandjob::kFail},
        {"skip, Velocitor", {"--fpga", "velocitor", "--set", "BB: max allowed=4090"}, nandjob::kFail},
        {"skip, whole image", {"--set", "BB: max allowed=4086"}, nandjob::kPass},
        {"Block 0 Only", {"--set", "Bad block handling type=0xd1"}, nandjob::kPass},
        {"partition gaps", qmp, nandjob::kPass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--sockets", "1,3"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        for (const char* a : {"--image", img10.c_str(), "powerup", "erase", "program", "verify", "powerdown"})
            args.push_back(a);
        EXPECT_EQ(run(args), c.status) << out.str() << err.str();
        const bool failed = c.status == nandjob::kFail;
        EXPECT_EQ(out.str().find(cut) != std::string::npos, failed) << out.str();
        for (int s : {1, 3})
            EXPECT_EQ(row(s).find("FAIL    program: image cut short") != std::string::npos, failed) << row(s);
    }
}

// The state machine confirms a page after its data: a program pass takes at
// least data transfer and tPROG for every page, on every FPGA.
TEST_F(JobTest, AProgramPassTakesThePartsPhysicalMinimum) {
    const std::string img = writeImage(4);
    auto seconds = [&] {
        const std::string key = "virtual device time ";
        const size_t at = out.str().find(key);
        return at == std::string::npos ? 0.0 : std::stod(out.str().substr(at + key.size()));
    };
    const double pageSeconds = (4320 * 50e-9) + 200e-6;
    for (const char* fpga : {"standard", "accelerated", "velocitor"}) {
        SCOPED_TRACE(fpga);
        ASSERT_EQ(run({"--fpga", fpga, "--image", img, "powerup", "powerdown"}), nandjob::kPass);
        const double base = seconds();
        ASSERT_EQ(run({"--fpga", fpga, "--image", img, "powerup", "program", "powerdown"}), nandjob::kPass)
            << out.str();
        // The times are printed in milliseconds: allow their rounding.
        EXPECT_GE(seconds() - base, 4 * 64 * pageSeconds - 0.0015) << out.str();
    }
}

TEST_F(JobTest, BadInputEndsWithStatusTwoAndAMessageNamingIt) {
    const std::string img = writeImage(1);
    const std::string big = (dir / "big.bin").string();
    std::ofstream(big).put('x');
    fs::resize_file(big, 4096ull * kBlock + 1);  // sparse: one byte more than the part holds
    const std::string badLine = writeFile("bad.txt", "Verify Level=10\nthis line has no value\n");
    const std::string badValue = writeFile("value.txt", "Verify Level=ten\n");
    const std::string refused = writeFile("refused.txt", "Verify Level=75\n");
    const std::string bomRefused = writeFile("bom.txt", "\xEF\xBB\xBFVerify Level=75\n");
    const std::string twice = writeFile("twice.txt", "Verify Level=10\n# again\nVerify Level=20\n");
    const std::string mainOnly = (dir / "main-only.bin").string();  // 64 pages of main bytes alone
    std::ofstream(mainOnly, std::ios::binary) << std::string(64 * 4096, '\x5A');
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string otpLong = (dir / "otp-long.bin").string();  // one byte more than the 30 OTP pages
    std::ofstream(otpLong, std::ios::binary) << std::string(30 * kPage + 1, '\xFF');
    const std::string otpPart = (dir / "otp-part.bin").string();  // part of a page
    std::ofstream(otpPart, std::ios::binary) << std::string(4096, '\x5A');
    fs::create_directories(dir / "r.otp");  // where --read-to r puts its OTP pages
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--sockets", "5"}, "socket '5' is not 1 to 4"},
        {{"--sockets", "1,1"}, "socket 1 given twice"},
        {{"--bad", "2:x"}, "'x' is not a number"},
        {{"--bad", "2:4096"}, "'4096' is not a number from 0 to 4095"},
        {{"--fpga", "turbo"}, "unknown kind"},
        {{"--fault", "1:melt"}, "unknown kind 'melt'"},
        {{"--fault", "1:erase-fail"}, "expected S:erase-fail:BLOCK"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--image"}, "--image needs a value"},
        {{"format"}, "unknown operation 'format'"},
        {{"program"}, "program needs an image"},
        {{"--image", img, "--read-to", "x", "program"}, "--read-to needs the read operation"},
        {{"--image", (dir / "missing.bin").string(), "powerup", "program"}, "missing.bin: no such file"},
        {{"--otp", otpLong, "powerup"},
         "the OTP file (129601 bytes) is larger than the OTP area of 30 pages (129600 bytes)"},
        {{"--otp", otpPart, "powerup"}, "the OTP file (4096 bytes) is not a whole number of pages of 4320 bytes"},
        {{"--otp", dir.string(), "powerup"}, "a directory, not an OTP file"},
        {{"--image", img, "--otp", img, "--read-to", (dir / "r").string(), "powerup", "read"}, "r.otp': a directory"},
        {{"--image", big, "powerup", "program"}, "is larger than the part"},
        {{"--image", mainOnly, "powerup", "program"},
         "the image (262144 bytes) is not a whole number of pages of 4320 bytes (4096 main + 224 spare)"},
        {{"--settings", (dir / "none.txt").string()}, "cannot open"},
        {{"--settings", badLine}, "bad.txt:2: expected NAME=VALUE, got 'this line has no value'"},
        {{"--settings", badValue}, "'Verify Level' has the value 'ten', which is not a number"},
        {{"--settings", refused, "powerup"}, "initialisation failed: error 553"},
        {{"--settings", bomRefused, "powerup"}, "initialisation failed: error 553"},  // the mark skipped
        {{"--settings", dir.string()}, "not a regular file"},
        // names nothing in the module asks for, refused before the job with the closest known names
        {{"--set", "Bad Block handling type=6", "powerup"},
         "the setting \"Bad Block handling type\" is not one the algorithm can ask for; the closest known: "
         "\"Bad block handling type\""},
        {{"--set", "verify level=10", "powerup"}, "the closest known: \"Verify Level\""},
        {{"--set", "QMP Partition 1 Strat=0", "powerup"}, "the closest known: \"QMP Partition N Start\""},
        {{"--settings", twice}, "twice.txt:3: the setting 'Verify Level' is given twice, on lines 1 and 3"},
        {{"--set", "Verify Level=4294967296"}, "'Verify Level' has the value '4294967296', which is out of range"},
        {{"--set", "Verify Level=0x1FFFFFFFF"}, "which is out of range"},
        {{"--set", "Verify Level=-2147483649"}, "which is out of range"},
        {{"--image", dir.string(), "powerup", "program"}, "a directory, not an image file"},
        {{"--image", fifo, "powerup", "program"}, "not a regular file (a FIFO, socket or device)"},
        {{"--image", img, "--report", "", "powerup"}, "--report '': an empty path"},
        {{"--list-settings", "0x999"}, "no scheme has the identifier 0x999"},
        {{"--settings", fifo}, "not a regular file"},
        {{"--", "--sockets"}, "unknown operation '--sockets'"},
        {{"erase"}, "erase on parts not powered: powerup must come before it"},
        {{"powerup", "powerdown", "blank"}, "blank check on parts not powered"},
        {{"--image", img, "read", "powerup"}, "read on parts not powered"},
        {{"protect"}, "protect on parts not powered"},
        {{"--image", img, "--read-to", "", "powerup", "read"}, "--read-to '': an empty path"},
        {{"--image", img, "--read-to", dir.string(), "powerup", "read"}, "': a directory"},
        {{"--image", img, "--read-to", img + "/read.bin", "powerup", "read"}, "image.bin, which is not a directory"},
        {{"--image", img, "--read-to", (dir / "no" / "read.bin").string(), "powerup", "read"},
         "in a directory that does not exist"},
        {{"--dump=", "powerup"}, "--dump '': an empty path"},
        {{"--dump", img, "powerup"}, "image.bin': not a directory"},
        {{"--dump", img + "/sub", "powerup"}, "image.bin, which is not a directory"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), nandjob::kJobError) << c.args[0];
        EXPECT_NE(err.str().find(c.message), std::string::npos) << c.args.back() << ": " << err.str();
    }
}

TEST_F(JobTest, TheDumpHoldsEachLogicalBlockOnThePhysicalBlockOfTheSkipTranslation) {
    const std::string img = writeImage(6);
    const std::vector<std::vector<u32>> bad = {{}, {2, 5}, {}, {1, 4000}, {}};
    ASSERT_EQ(run({"--sockets", "1,3", "--bad", "1:2,5", "--bad", "3:1,4000", "--image", img, "--dump", dir.string(),
                   "powerup", "program", "powerdown"}),
              nandjob::kPass)
        << out.str() << err.str();
    for (int s : {1, 3}) {
        const std::vector<u32>& listed = bad[size_t(s)];
        std::ifstream badFile(dir / ("socket" + std::to_string(s) + ".bad"));
        std::vector<u32> got;
        for (u32 b; badFile >> b;) got.push_back(b);
        EXPECT_EQ(got, listed);

        std::vector<u8> raw = dumped(dir / ("socket" + std::to_string(s) + ".bin"));
        // logical block L lies on the L-th good block
        u32 phys = 0;
        for (u32 logical = 0; logical < 6; ++logical, ++phys) {
            while (std::count(listed.begin(), listed.end(), phys)) ++phys;
            ASSERT_GE(raw.size(), (phys + 1) * kBlock) << s;
            for (size_t p = 0; p < 64; ++p) {
                const u8* want = image.data() + logical * kBlock + p * kPage;
                const u8* have = raw.data() + phys * kBlock + p * kPage;
                ASSERT_TRUE(std::equal(want, want + kPage, have)) << "socket " << s << " block " << logical;
            }
        }
        // the last block written ends the dump (a marked bad block beyond it does not)
        EXPECT_EQ(raw.size(), phys * kBlock);
        for (u32 b : listed) {
            if (b < phys) {
                EXPECT_EQ(raw[b * kBlock + 4096], 0x00) << "block " << b << " keeps its mark";
            }
        }
    }
}

// "BBM_ReadBack" in a program job: a block bad on one socket is left out on
// that socket only; the other socket holds the image there (it once stayed
// erased on every socket, and the job passed).
TEST_F(JobTest, ReadBackProgramsABlockOnEverySocketWhereItIsGood) {
    const std::string img = writeImage(5);
    ASSERT_EQ(run({"--sockets", "1,2", "--bad", "2:3", "--set", "Bad block handling type=140", "--image", img, "--dump",
                   dir.string(), "powerup", "erase", "program", "verify", "powerdown"}),
              nandjob::kPass)
        << out.str() << err.str();
    const std::vector<u8> one = dumped(dir / "socket1.bin"), two = dumped(dir / "socket2.bin");
    ASSERT_EQ(one.size(), 5 * kBlock);
    EXPECT_TRUE(one == image) << "socket 1 holds every block of the image";
    ASSERT_EQ(two.size(), 5 * kBlock);
    for (size_t b : {0, 1, 2, 4})
        EXPECT_TRUE(std::equal(image.begin() + b * kBlock, image.begin() + (b + 1) * kBlock, two.begin() + b * kBlock))
            << "socket 2 block " << b;
    EXPECT_EQ(two[3 * kBlock + 4096], 0x00) << "socket 2's bad block 3 keeps its mark";
    EXPECT_FALSE(std::equal(image.begin() + 3 * kBlock, image.begin() + 4 * kBlock, two.begin() + 3 * kBlock));
}

// "None_IgnoreBB": the read socket's bad block is not read; its place in the
// read data keeps the host's bytes instead of block 0's data. The scheme never
// wrote it there, so the runner reports it among the withheld pages.
TEST_F(JobTest, IgnoreBBReadsNothingInPlaceOfTheReadSocketsBadBlock) {
    const std::string img = writeImage(5);
    const std::string readTo = (dir / "read.bin").string();
    EXPECT_EQ(run({"--sockets", "2", "--bad", "2:3", "--set", "Bad block handling type=0x111", "--image", img,
                   "--read-to", readTo, "powerup", "erase", "program", "verify", "read", "powerdown"}),
              nandjob::kPass)
        << out.str() << err.str();
    // The scheme withholds the bad block's pages: the compare finds them erased, as written.
    EXPECT_NE(out.str().find("read: socket 2 matches the image (" + std::to_string(image.size()) +
                             " bytes; 64 pages "
                             "the scheme withholds read erased)"),
              std::string::npos)
        << out.str();
    std::ifstream in(readTo, std::ios::binary);
    std::vector<u8> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(back.size(), image.size());
    for (size_t b : {0, 1, 2, 4})
        EXPECT_TRUE(std::equal(image.begin() + b * kBlock, image.begin() + (b + 1) * kBlock, back.begin() + b * kBlock))
            << "block " << b;
    EXPECT_TRUE(std::all_of(back.begin() + 3 * kBlock, back.begin() + 4 * kBlock, [](u8 v) { return v == 0xFF; }));
}

TEST_F(JobTest, ASettingTheAlgorithmNeverAskedForIsWarnedAboutWithTheClosestNames) {
    // names other schemes ask for: "QMP Max Partitions", "SMP Partition 1 Start"
    ASSERT_EQ(run({"--sockets", "1", "--set", "QMP Max Partitions=2", "--set", "SMP Partition 1 Start=0", "powerup",
                   "powerdown"}),
              nandjob::kPass)
        << out.str() << err.str();
    EXPECT_NE(err.str().find("nandjob: warning: the algorithm never asked for the setting \"QMP Max Partitions\"; "
                             "the closest it asked for: "),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("the setting \"SMP Partition 1 Start\""), std::string::npos) << err.str();
    EXPECT_EQ(out.str().find("warning"), std::string::npos) << out.str();
    // text where the algorithm asks for a number reads as missing to it
    ASSERT_EQ(run({"--sockets", "1", "--set", "Verify Level=\"10\"", "powerup", "powerdown"}), nandjob::kPass);
    EXPECT_NE(err.str().find("nandjob: warning: the setting \"Verify Level\" is given as text in double quotes, but "
                             "the algorithm asks for a number: write it without quotes"),
              std::string::npos)
        << err.str();
    // names it asked for are not warned about
    ASSERT_EQ(run({"--sockets", "1", "--set", "Bad block handling type=1", "powerup", "powerdown"}), nandjob::kPass);
    EXPECT_EQ(err.str().find("warning"), std::string::npos) << err.str();
}

// A declared name that ends in blanks ("ARMDSP Checksum N ") is given without
// them, as a settings line trims them, and is the same name either way.
TEST_F(JobTest, ANameDeclaredWithTrailingBlanksIsGivenTrimmed) {
    const std::string file = writeFile("dsp.txt", "ARMDSP Checksum 1 = 6\n");
    EXPECT_EQ(run({"--list-settings", "0x11F", "--set", "ARMDSP Checksum 0=5", "--settings", file}), nandjob::kPass)
        << err.str();
    const std::string twice = writeFile("twice.txt", "ARMDSP Checksum 1=6\nARMDSP Checksum 1 =7\n");
    EXPECT_EQ(run({"--list-settings", "0x11F", "--settings", twice}), nandjob::kJobError);
    EXPECT_NE(err.str().find("the setting 'ARMDSP Checksum 1 ' is given twice, on lines 1 and 2"), std::string::npos)
        << err.str();
    // a trimmed name the algorithm asks for as it is keeps its form
    EXPECT_EQ(run({"--list-settings", "0x11F", "--set", " Verify Level =2"}), nandjob::kPass) << err.str();
}

// What the job was to write fails only after the job: the table still shows the
// sockets, and the status is a job error.
TEST_F(JobTest, OutputThatCannotBeWrittenAfterTheJobStillPrintsTheTable) {
    const std::string img = writeImage(1);
    const fs::path dump = dir / "dump";
    fs::create_directories(dump / "socket1.bin");  // the file cannot be opened for writing
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--dump", dump.string(), "powerup", "erase", "powerdown"}, "--dump " + dump.string() + ": cannot write"},
        {{"--image", img, "--read-to", "/dev/full", "powerup", "erase", "program", "read", "powerdown"},
         "--read-to /dev/full: cannot write the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {"--sockets", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(run(args), nandjob::kJobError) << out.str() << err.str();
        EXPECT_NE(row(1).find("pass"), std::string::npos) << out.str();
        EXPECT_NE(err.str().find("nandjob: job error: " + c.message), std::string::npos) << err.str();
    }
}

// An initialisation that stops shows its error first and alone.
TEST_F(JobTest, AnInitialisationThatStopsShowsItsErrorAlone) {
    EXPECT_EQ(run({"--sockets", "1", "--set", "Bad block handling type=0x145", "--set", "QMP Max Partitions=2", "--set",
                   "Verify Level=10", "powerup"}),
              nandjob::kJobError);
    EXPECT_EQ(err.str().rfind("nandjob: initialisation failed: error 553", 0), 0u) << err.str();
    EXPECT_NE(err.str().find("Missing parameter: QMP Partition 1 Start"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("warning"), std::string::npos) << err.str();
}

// --list-settings: the settings a scheme reads, the required ones, how a partition is marked unused.
TEST_F(JobTest, ListSettingsNamesWhatASchemeReadsAndRequires) {
    ASSERT_EQ(run({"--list-settings", "0x74"}), nandjob::kPass) << err.str();
    for (const char* line :
         {"  required  \"QMP Partition 1 Start\"\n", "  required  \"QMP Partition 16 Length\"\n",
          "  optional  \"Debug Messages in Eventlog\"\n", "a partition is unused when its Start is 0xFFFFFFFF"})
        EXPECT_NE(out.str().find(line), std::string::npos) << line << "\n" << out.str();
    // 16 partitions of Start, End and Length
    size_t required = 0;
    for (size_t at = 0; (at = out.str().find("  required  ", at)) != std::string::npos; ++at) ++required;
    EXPECT_EQ(required, 48u) << out.str();
    // the skip scheme requires nothing, and holds no partitions
    ASSERT_EQ(run({"--list-settings", "1"}), nandjob::kPass);
    EXPECT_EQ(out.str().find("required"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("partition is unused"), std::string::npos) << out.str();
}

// --report: the socket table as tab-separated values; the summary's figures per operation;
// options without operations run the default operations on the user's image, as its parts are given.
TEST_F(JobTest, TheReportAndTheFiguresPerOperation) {
    const std::string img = writeImage(3);
    const std::string report = (dir / "report.tsv").string();
    ASSERT_EQ(run({"--sockets", "1,2", "--bad", "2:1", "--fault", "1:program-page-fail:2:10", "--image", img,
                   "--report", report, "powerup", "erase", "program", "powerdown"}),
              nandjob::kFail)
        << out.str() << err.str();
    std::ifstream in(report);
    const std::string tsv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(tsv, "socket\tresult\toperation\taddress\tbad blocks found\timage blocks programmed\n"
                   "1\tFAIL\tprogram: program\t0x0000200A\t0\t3\n"
                   "2\tpass\t\t\t1\t3\n");
    for (const char* op : {"per operation:\n", "\n  power-up       device ", "\n  erase          device ",
                           "\n  program        device ", "\n  power-down     device "})
        EXPECT_NE(out.str().find(op), std::string::npos) << op << out.str();
    ASSERT_EQ(run({"--sockets", "1", "--image", img}), nandjob::kPass) << out.str() << err.str();
    EXPECT_NE(out.str().find("read: socket 1 matches the image"), std::string::npos) << out.str();
    EXPECT_EQ(row(1).substr(row(1).size() - 1), "0") << "no seeded bad blocks: " << row(1);
}

// Every job runs on a freshly loaded module: what an i.MX NFC table scheme
// keeps for all its instances (debug level, partition count) starts anew.
TEST_F(JobTest, EachJobStartsFromTheModulesLoadTimeState) {
    auto job = [](bool partition, bool debug) {
        std::vector<std::string> a = {"--sockets", "1", "--set", "Bad block handling type=0x10e"};
        for (int n = 1; n <= 16; ++n) {
            const std::string p = "QMP Partition " + std::to_string(n);
            const bool used = partition && n == 1;
            a.insert(a.end(),
                     {"--set", p + (used ? " Start=0" : " Start=0xFFFFFFFF"), "--set",
                      p + (used ? " End=5" : " End=0xFFFFFFFF"), "--set", p + (used ? " Length=4" : " Length=0")});
        }
        if (debug) a.insert(a.end(), {"--set", "Debug Messages in Eventlog=1"});
        a.push_back("powerup");
        return a;
    };
    ASSERT_EQ(run(job(true, true)), nandjob::kPass) << out.str() << err.str();
    EXPECT_NE(out.str().find("Skt P StartB EndB Size BB"), std::string::npos) << out.str();
    ASSERT_EQ(run(job(false, false)), nandjob::kPass) << out.str() << err.str();
    EXPECT_EQ(out.str().find("Skt P StartB EndB Size BB"), std::string::npos) << out.str();
}

TEST_F(JobTest, ListSchemesAndHelpNeedNoJob) {
    EXPECT_EQ(run({"--list-schemes"}), nandjob::kPass);
    EXPECT_NE(out.str().find("1    0x1     Skip Bad Blocks"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("..\\BBMgr_Skip"), std::string::npos);
    EXPECT_EQ(run({"--help"}), nandjob::kPass);
    EXPECT_NE(out.str().find("usage: nandjob"), std::string::npos);
    EXPECT_EQ(run({"-h"}), nandjob::kPass);
    EXPECT_NE(out.str().find("  -h, --help"), std::string::npos);
}

TEST(JobProgram, ExitStatusOfTheProgramFollowsTheJob) {
    const std::string exe = NANDJOB_EXE;
    auto status = [&](const std::string& args) {
        const int r = std::system((exe + " " + args + " >/dev/null 2>&1").c_str());
        return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
    };
    EXPECT_EQ(status("--sockets 0"), 2);
    EXPECT_EQ(status("--help"), 0);
    // output that cannot be written: the operator has no table
    const int full = std::system((exe + " --sockets 1 powerup >/dev/full 2>/dev/null").c_str());
    EXPECT_EQ(WIFEXITED(full) ? WEXITSTATUS(full) : -1, 2);
}

}  // namespace

// The read-back compare goes by what the scheme placed: the pages "Skip Bad
// Blocks for MLC" withholds read erased and are reported as such; a page
// that reads back otherwise still fails the socket.
TEST_F(JobTest, ReadBackKnowsThePagesTheSchemeWithholds) {
    const std::string img = writeImage(2);
    ASSERT_EQ(run({"--sockets", "1,2", "--set", "Bad block handling type=0x62", "--image", img, "powerup", "erase",
                   "program", "verify", "read", "powerdown"}),
              nandjob::kPass)
        << out.str() << err.str();
    EXPECT_NE(out.str().find("read: socket 1 matches the image ("), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(" pages the scheme withholds read erased)"), std::string::npos) << out.str();
}

// "Mixed style Multiple Partition" and "Skip in Partitions with Table" on this
// part, four sockets with bad blocks in the partitions (and one above block
// 2048 for the second table sector): the jobs pass, the schemes are listed,
// and each socket's dump holds, page by page, every image block where the
// scheme puts it with the table pages worked from their formats; the rest is
// erased.
TEST_F(JobTest, TheMixedStyleAndPairSkippingTableSchemesRunOnThisPart) {
    ASSERT_EQ(run({"--list-schemes"}), nandjob::kPass);
    EXPECT_NE(out.str().find("0x9C    Mixed style Multiple Partition            ..\\BBMgr_MixedStyleMPF"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("0xB7    Skip in Partitions with Table             ..\\BBMgr_Skip_Partition_Table"),
              std::string::npos);
    const std::array<std::set<UL>, 4> bad = {{{}, {2}, {13, 2100}, {6}}};  // mask index: shown sockets 4 .. 1
    const std::vector<std::string> badArgs = {"--bad", "3:2", "--bad", "2:13,2100", "--bad", "1:6"};
    const testkit::Geometry g = testkit::partGeometry();
    auto page = [&](u32 l, u32 p) {
        const auto at = image.begin() + std::ptrdiff_t(l * kBlock + p * kPage);
        return std::vector<u8>(at, at + std::ptrdiff_t(kPage));
    };
    struct Case {
        std::string settings;
        size_t blocks;
        // Per mask index: image block -> physical block, and the expected page.
        std::function<std::map<u32, u32>(int s)> at;
        std::function<std::string(int s, u32 l, u32 p, const std::vector<u8>& got)> fault;
    };
    std::string mixed = "Bad block handling type=0x9C\nQMP Partition 3 maxBB=0xFFFFFFFF\n";
    const u32 parts[3][4] = {{0, 3, 4, 0xFFFF0003u}, {4, 11, 4, 0xFFFF0081u}, {12, 15, 4, 0xFFFF0002u}};
    for (int p = 0; p < 3; ++p) {
        const std::string n = "QMP Partition " + std::to_string(p + 1);
        mixed += n + " Start=" + std::to_string(parts[p][0]) + "\n" + n + " End=" + std::to_string(parts[p][1]) + "\n" +
                 n + " Length=" + std::to_string(parts[p][2]) + "\n" + n + " Attribute=" + std::to_string(parts[p][3]) +
                 "\n";
    }
    const Case cases[] = {
        {mixed, 12,
         [&](int s) {
             std::map<u32, u32> at;
             for (u32 l = 0; l < 4; ++l)
                 if (!bad[size_t(s)].count(l)) at[l] = l;
             for (u32 l = 4, q = 4; l < 8; ++l, ++q) {
                 while (bad[size_t(s)].count(q)) ++q;
                 at[l] = q;
             }
             for (u32 l = 11, q = 15; l >= 8; --l, --q) {
                 while (bad[size_t(s)].count(q)) --q;
                 at[l] = q;
             }
             return at;
         },
         [&](int s, u32 l, u32 p, const std::vector<u8>& got) {
             std::vector<u8> want = page(l, p);
             if (p == 0 && (l < 4 || l >= 8))
                 want = testkit::mixedTablePage(want, bad[size_t(s)], l < 4 ? l : l + 4, 4096);
             return got == want ? std::string() : std::string("differs");
         }},
        {"Bad block handling type=0xB7\nSPWT:Table Partition Start Block=0\nSPWT:Data Partition Start Block=8\n", 16,
         [&](int s) {
             const std::vector<UL> map = testkit::pairMap(bad[size_t(s)], 4096, 0, 3776, 208);
             std::map<u32, u32> at;
             for (u32 l = 0; l < 16; ++l) at[l] = map[l];
             return at;
         },
         [&](int s, u32 l, u32 p, const std::vector<u8>& got) {
             if (l >= 8) return got == page(l, p) ? std::string() : std::string("differs");
             return testkit::spwtPageFault(got, page(l, p), bad[size_t(s)], l, p, g, 0, 3776, 8, 208);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings.substr(0, 30));
        const std::string img = writeImage(c.blocks);
        fs::remove_all(dir / "dump");
        std::vector<std::string> args = {"--settings",
                                         writeFile("job.txt", c.settings + "Check BB Marker In DataFile=0\n"),
                                         "--image",
                                         img,
                                         "--dump",
                                         (dir / "dump").string()};
        args.insert(args.end(), badArgs.begin(), badArgs.end());
        args.insert(args.end(), {"powerup", "erase", "blank", "program", "verify", "read", "powerdown"});
        ASSERT_EQ(run(args), nandjob::kPass) << out.str() << err.str();
        for (int shown = 1; shown <= 4; ++shown) {
            const int s = 4 - shown;
            SCOPED_TRACE("socket " + std::to_string(shown));
            EXPECT_NE(row(shown).find("pass"), std::string::npos) << out.str();
            const std::vector<u8> raw = dumped(dir / "dump" / ("socket" + std::to_string(shown) + ".bin"));
            std::set<u32> holding;
            for (const auto& [l, q] : c.at(s)) {
                holding.insert(q);
                ASSERT_GE(raw.size(), (q + 1) * kBlock) << "block " << l;
                for (u32 p = 0; p < 64; ++p) {
                    const auto at = raw.begin() + std::ptrdiff_t(q * kBlock + p * kPage);
                    ASSERT_EQ(c.fault(s, l, p, std::vector<u8>(at, at + std::ptrdiff_t(kPage))), "")
                        << "block " << l << " page " << p;
                }
            }
            expectRestErased(raw, holding);
        }
    }
}

// The host presents the part's whole image: each row a job, its status, a line
// it prints, and a check of what landed (read data or the dump's blocks).
TEST_F(JobTest, TheWholeImageJobs) {
    const std::string img16 = writeImage(16);
    const std::vector<u8> image16 = image;
    const std::string img3 = (dir / "img3.bin").string();
    std::ofstream(img3, std::ios::binary).write(reinterpret_cast<const char*>(image16.data()), 3 * kBlock);
    const std::string img8path = (dir / "img8.bin").string();
    std::ofstream(img8path, std::ios::binary).write(reinterpret_cast<const char*>(image16.data()), 8 * kBlock);
    auto img8 = [&] { return img8path; };
    const std::string img4 = (dir / "img4.bin").string();
    std::ofstream(img4, std::ios::binary).write(reinterpret_cast<const char*>(image16.data()), 4 * kBlock);
    const std::string readTo = (dir / "read.bin").string(), dump = (dir / "dump").string();
    // 4016 blocks of which the first 4 hold data, the rest erased.
    const std::string img4016 = (dir / "img4016.bin").string();
    {
        std::ofstream f(img4016, std::ios::binary);
        f.write(reinterpret_cast<const char*>(image16.data()), 4 * kBlock);
        const std::vector<u8> erasedBlock(kBlock, 0xFF);
        for (int b = 4; b < 4016; ++b) f.write(reinterpret_cast<const char*>(erasedBlock.data()), kBlock);
    }
    // "Generic Multiple Partition": partition 1 of blocks 0-5 holds 4 image blocks, the others unused.
    std::vector<std::string> gmp = {"--set", "Bad block handling type=0x74", "--set", "QMP Partition 1 Start=0",
                                    "--set", "QMP Partition 1 End=5",        "--set", "QMP Partition 1 Length=4"};
    for (int n = 2; n <= 16; ++n)
        for (const char* f : {" Start=0xFFFFFFFF", " End=0xFFFFFFFF", " Length=0"})
            gmp.insert(gmp.end(), {"--set", "QMP Partition " + std::to_string(n) + f});
    // "Generic MPF NFC BBT ECC" without a table: the same partitions, "BBT Enabled" 1.
    std::vector<std::string> imx35 = gmp;
    imx35[1] = "Bad block handling type=0xdc";
    imx35.insert(imx35.end(), {"--set", "BBT Enabled=1"});
    const std::vector<std::string> inPlace = {
        "--set", "Bad block handling type=0x151", "--set", "QMP Partition 1 Start=0",
        "--set", "QMP Partition 1 End=3",         "--set", "QMP Partition 1 Length=4",
        "--set", "QMP Partition 1 Attribute=0",   "--set", "QMP Partition 2 Start=4",
        "--set", "QMP Partition 2 End=99",        "--set", "QMP Partition 2 Length=4",
        "--set", "QMP Partition 2 Attribute=1"};
    // 0x13F with its sweep row's partitions on this part.
    std::vector<std::string> bbt18;
    {
        testkit::Geometry g = testkit::partGeometry();
        g.imgBlocks = 4;
        std::string why;
        bbt18 = *testkit::rowSettingArgs(*testkit::findRow(0x13F), g, why);
    }
    // "SKIP MPF OMAP V3" with on-die ECC (attribute 4) over partition 1 of blocks 0-7, the others unused.
    std::vector<std::string> omap = {"--set", "Bad block handling type=0x14E", "--set", "QMP Partition 1 Start=0",
                                     "--set", "QMP Partition 1 End=7",         "--set", "QMP Partition 1 Length=6",
                                     "--set", "QMP Partition 1 Attribute=4"};
    for (int n = 2; n <= 256; ++n)
        for (const char* f : {" Start=0xFFFFFFFF", " End=0xFFFFFFFF", " Length=0", " Attribute=0xFFFFFFFF"})
            omap.insert(omap.end(), {"--set", "QMP Partition " + std::to_string(n) + f});
    // "Skip DBBT MPF BCH8 iMX6" with its sweep row's settings and image (FCB and DBBT template).
    std::vector<std::string> dbbt;
    const std::string imgDbbt = (dir / "dbbt.bin").string();
    {
        testkit::Geometry g = testkit::partGeometry();
        g.imgBlocks = 16;
        std::string why;
        dbbt = {"--set", "Bad block handling type=0x145"};
        const auto row = *testkit::rowSettingArgs(*testkit::findRow(0x145), g, why);
        dbbt.insert(dbbt.end(), row.begin(), row.end());
        testkit::writeRowImage(*testkit::findRow(0x145), g, imgDbbt);
    }
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& more) {
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    auto file = [](const std::string& path, u64 from, u64 n) {
        std::ifstream in(path, std::ios::binary);
        in.seekg(std::streamoff(from));
        std::vector<u8> v(n);
        in.read(reinterpret_cast<char*>(v.data()), std::streamsize(n));
        v.resize(size_t(in.gcount()));
        return v;
    };
    auto erased = [](const std::vector<u8>& v) {
        return std::all_of(v.begin(), v.end(), [](u8 x) { return x == 0xFF; });
    };
    // img3 with a bad-block mark (0x00) in the spare area of block 2, page 0
    std::vector<u8> marked(image16.begin(), image16.begin() + 3 * kBlock);
    marked[2 * kBlock + 4096] = 0x00;
    const std::string imgMark = (dir / "mark.bin").string();
    std::ofstream(imgMark, std::ios::binary).write(reinterpret_cast<const char*>(marked.data()), marked.size());
    std::vector<std::string> qmp21 = {"--set", "Bad block handling type=0xb6",
                                      "--set", "QMP Max Partitions=2",
                                      "--set", "QMP Data Offset=" + std::to_string(kBlock)};
    for (const auto& [p, field] : std::vector<std::pair<int, std::string>>{
             {0, "Start=0"}, {0, "End=4"}, {0, "Length=3"}, {1, "Start=5"}, {1, "End=99"}, {1, "Length=2"}})
        qmp21.insert(qmp21.end(), {"--set", "QMP Partition " + std::to_string(p) + " " + field});
    auto args = [](std::vector<std::string> a, const std::vector<std::string>& more) {
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    // The job's OTP pages: two pages of data in the file, the other 28 of the 30 erased.
    std::vector<u8> otp(30 * kPage, 0xFF);
    for (size_t i = 0; i < 2 * kPage; ++i) otp[i] = u8((i * 11 + (i >> 9)) & 0xFF);
    const std::string otpFile = (dir / "otp.bin").string();
    std::ofstream(otpFile, std::ios::binary).write(reinterpret_cast<const char*>(otp.data()), 2 * kPage);
    auto otpFailed = [&](std::initializer_list<int> sockets) {
        for (int s = 1; s <= 4; ++s) {
            const bool failed = std::count(sockets.begin(), sockets.end(), s) > 0;
            EXPECT_EQ(row(s).find("FAIL    program: OTP program           0x00000002") != std::string::npos, failed)
                << row(s);
            EXPECT_EQ(out.str().find("socket " + std::to_string(s) +
                                     ": FAIL program at 0x00000002 (OTP sector 0x1000, page 2)") != std::string::npos,
                      failed)
                << out.str();
        }
    };
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string line;
        std::function<void()> check;
    };
    const Row rows[] = {
        // Verdicts an operator can act on: the reason in the socket's row.
        {"too many bad blocks: the scheme's line",
         {"--sockets", "1,2", "--bad", "1:1,2,3", "--bad", "2:4,5,6", "--set", "BB: max allowed=2", "powerup"},
         nandjob::kFail, "socket 1: FAIL read at 0x00000000 (block 0, page 0), value 0x0001: To many bad blocks on Skt1",
         [&] {
             EXPECT_NE(row(1).find("FAIL    power-up: To many bad blocks on Skt1, need:4 blocks"), std::string::npos)
                 << row(1);
             EXPECT_NE(row(2).find("FAIL    power-up: To many bad blocks on Skt2, need:4 blocks"), std::string::npos)
                 << row(2);
         }},
        // The part answers 0x2C 0x00 where the MT29F8G08ABBCAH answers 0x2C 0xA3.
        {"identify: the ID read and expected", {"--sockets", "1,2", "--fault", "1:wrong-id", "powerup"}, nandjob::kFail,
         "socket 1: FAIL identify: ID byte 1 read 0x00, expected 0xA3\n",
         [&] {
             EXPECT_NE(row(1).find("FAIL    power-up: identify: ID byte 1 read 0x00, expected 0xA3"), std::string::npos)
                 << row(1);
             EXPECT_EQ(row(1).find("0x00000001"), std::string::npos) << row(1);
             EXPECT_NE(row(2).find("pass"), std::string::npos) << row(2);
         }},
        // A block one socket lacks (its bad block 1 under partition 0's fixed blocks) takes the
        // state-machine road on the Velocitor: both sockets pass, socket 1 without that block.
        {"velocitor: a block one socket lacks fails no socket",
         args({"--fpga", "velocitor", "--sockets", "1,2", "--bad", "1:1", "--image", img16}, qmp21),
         nandjob::kPass, "  | Velocitor: block 2 has no block on DUT1: blocks 0 to 7 take the state-machine road\n",
         [&] {
             for (int s : {1, 2}) EXPECT_NE(row(s).find("pass"), std::string::npos) << row(s);
         }},
        {"an image mark in the data file: the event log's line",
         {"--sockets", "1", "--set", "Check BB Marker In DataFile=1", "--image", imgMark, "powerup", "erase", "program"},
         nandjob::kFail, "program: error 553 \"m_DataWidth = 8, ",
         [&] {
             EXPECT_NE(row(1).find("FAIL    program: Datafile has invalid bad block mark: blk=2, page=0 (error 553)"),
                       std::string::npos)
                 << row(1);
         }},
        // Erased blocks are holes in the dump, listed: the map on 4094/4095 costs no gigabyte.
        {"dump: erased blocks as listed holes",
         {"--sockets", "1", "--set", "Bad block handling type=0x4C", "--image", img4, "--dump", dump, "powerup", "erase",
          "program"},
         nandjob::kPass, "dump: socket 1: 4096 blocks to " + dump + "/socket1.bin (4090 erased, as holes, listed in ",
         [&] {
             const std::string bin = dump + "/socket1.bin";
             std::ifstream list(dump + "/socket1.erased");
             EXPECT_EQ(std::string(std::istreambuf_iterator<char>(list), {}), "4-4093\n");
             EXPECT_EQ(fs::file_size(bin), 4096 * kBlock);
             struct stat st {};
             ASSERT_EQ(::stat(bin.c_str(), &st), 0);
             EXPECT_LT(u64(st.st_blocks) * 512, u64(64) << 20) << "the erased blocks were written";
             EXPECT_TRUE(file(bin, 0, 4 * kBlock) == std::vector<u8>(image16.begin(), image16.begin() + 4 * kBlock));
             EXPECT_FALSE(erased(file(bin, 4094 * kBlock, kPage))) << "no map on 4094";
             fs::remove_all(dump);
         }},
        // FlashFX 3: socket 1's bad block 3 goes to 4093, the block map on 4094 and 4095.
        {"0x4C map at the part's end",
         {"--sockets", "1", "--bad", "1:3", "--set", "Bad block handling type=0x4C", "--image", img16, "--dump", dump,
          "powerup", "erase", "program", "verify"},
         nandjob::kPass, "image: 16 blocks holding data, 16 programmed",
         [&] {
             const std::string bin = dump + "/socket1.bin";
             EXPECT_TRUE(file(bin, 4093 * kBlock, kBlock) ==
                         std::vector<u8>(image16.begin() + 3 * kBlock, image16.begin() + 4 * kBlock));
             EXPECT_FALSE(erased(file(bin, 4094 * kBlock, kPage))) << "no map on 4094";
             EXPECT_FALSE(erased(file(bin, 4095 * kBlock, kPage))) << "no map on 4095";
             fs::remove_all(dump);
         }},
        // The scheme reads its blocks back a page apart from where the image has them:
        // the read passes only when what it returns is the image.
        {"0x10 read compared page by page",
         {"--sockets", "1", "--set", "Bad block handling type=0x10", "--image", img3, "--read-to", readTo, "powerup",
          "erase", "program", "verify", "read"},
         nandjob::kFail, "read: socket 1: read data differs from the image at byte 0",
         [&] {
             const std::vector<u8> back = file(readTo, 0, 3 * kBlock);
             EXPECT_FALSE(std::equal(back.begin(), back.end(), image16.begin())) << "the read is the image: it passes";
             EXPECT_EQ(out.str().find("read: pass"), std::string::npos) << "a pass before the read's FAIL";
         }},
        {"0x133 bad block above the table on a short image",
         {"--sockets", "1", "--bad", "1:5", "--set", "Bad block handling type=0x133", "--image", img4, "powerup",
          "erase", "program", "verify", "read"},
         nandjob::kPass, "read: socket 1 matches the image", [] {}},
        // Without an image, read reads every block the scheme maps (here its room of 6).
        {"read without an image",
         {"--sockets", "1", "--set", "BB: max allowed=4090", "--read-to", readTo, "powerup", "read"}, nandjob::kPass,
         "read: socket 1: 6 blocks read",
         [&] {
             EXPECT_EQ(fs::file_size(readTo), 6 * kBlock);
             EXPECT_TRUE(erased(file(readTo, 0, 6 * kBlock)));
         }},
        // The OTP pages as sectors 0x1000 to 0x101D after the blocks, on four sockets.
        {"OTP pages programmed, verified and read back",
         {"--image", img3, "--otp", otpFile, "--read-to", readTo, "--dump", dump, "powerup", "erase", "blank",
          "program", "verify", "read", "powerdown"},
         nandjob::kPass, "read: socket 1 OTP pages match the OTP file (129600 bytes)",
         [&] {
             EXPECT_TRUE(file(readTo + ".otp", 0, 31 * kPage) == otp);
             EXPECT_TRUE(file(readTo, 0, 4 * kBlock) == std::vector<u8>(image16.begin(), image16.begin() + 3 * kBlock));
             for (int s = 1; s <= 4; ++s) {
                 EXPECT_TRUE(file(dump + "/socket" + std::to_string(s) + ".otp", 0, 31 * kPage) == otp) << s;
                 EXPECT_NE(out.str().find("otp: socket " + std::to_string(s) +
                                          ": sectors 0x1000 to 0x101D programmed (2 holding data), not locked by the job"),
                           std::string::npos)
                     << out.str();
             }
             fs::remove_all(dump);
         }},
        // After the lock the parts refuse OTP programs, and the module fails every socket at the first page
        // (in OTP operation mode here, the legacy OTP commands elsewhere).
        {"OTP pages locked, then programmed again",
         {"--set", "MT29FCMD=1", "--image", img3, "--otp", otpFile, "powerup", "erase", "program", "protect", "erase", "program"},
         nandjob::kFail, "protect: pass, sockets in the job: 1 2 3 4",
         [&] {
             otpFailed({1, 2, 3, 4});
             EXPECT_NE(out.str().find("| MT29OTP pages are protected."), std::string::npos) << out.str();
             EXPECT_NE(out.str().find("otp: socket 4: sectors 0x1000 to 0x101D programmed (2 holding data), locked"),
                       std::string::npos)
                 << out.str();
         }},
        // A part whose OTP area was locked before fails its socket alone, at the OTP page's address.
        {"an OTP-locked part on one socket of four",
         {"--image", img3, "--otp", otpFile, "--fault", "2:otp-locked", "powerup", "erase", "program", "verify",
          "protect"},
         nandjob::kFail, "program: 1 failed, sockets left in the job: 1 3 4",
         [&] {
             otpFailed({2});
             EXPECT_NE(out.str().find("otp: socket 2: not programmed, not locked by the job"), std::string::npos)
                 << out.str();
             EXPECT_NE(out.str().find("otp: socket 3: sectors 0x1000 to 0x101D programmed (2 holding data), locked"),
                       std::string::npos)
                 << out.str();
         }},
        // An in-place partition withholds a bad block's image block on that socket only: said per socket.
        {"0x151 in place withheld per socket",
         with(inPlace, {"--bad", "2:2", "--bad", "3:1,3", "--image", img8(), "--report", dir.string() + "/r.tsv",
                        "powerup", "erase", "program", "verify", "read"}),
         nandjob::kPass, "image: 8 blocks holding data, 8 programmed\nsocket 2: image block 2 withheld by the scheme\n"
                         "socket 3: image blocks 1, 3 withheld by the scheme\n",
         [&] {
             std::ifstream in(dir / "r.tsv");
             const std::string tsv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             EXPECT_NE(tsv.find("\n1\tpass\t\t\t0\t8\n2\tpass\t\t\t1\t7\n3\tpass\t\t\t2\t6\n"), std::string::npos) << tsv;
         }},
        // The cut-short check counts image blocks holding data only.
        {"0x4C 4016-block image mostly erased",
         {"--sockets", "1", "--set", "Bad block handling type=0x4C", "--image", img4016, "powerup", "erase", "program",
          "verify", "read"},
         nandjob::kPass, "image: 4 blocks holding data, 4 programmed\n", [] {}},
        // No table, so nothing goes ahead of the image: the last block, in no
        // partition and factory-bad on socket 2, is never programmed.
        {"0xdc without a table: a bad last block outside the partitions",
         with(imx35, {"--sockets", "1,2", "--bad", "2:4095", "--image", img8(), "powerup", "erase", "program", "verify",
                      "read"}),
         nandjob::kPass, "image: 8 blocks holding data, 4 programmed, 4 left out by the scheme\n",
         [&] {
             for (int s : {1, 2}) EXPECT_NE(row(s).find("pass"), std::string::npos) << row(s);
             EXPECT_EQ(out.str().find("PreProgram (BB-table) Block #"), std::string::npos) << out.str();
         }},
        {"0x74 partition shorter than the image",
         with(gmp, {"--sockets", "1", "--image", img8(), "powerup", "erase", "program", "verify", "read"}), nandjob::kPass,
         "image: 8 blocks holding data, 4 programmed, 4 left out by the scheme\n", [] {}},
        // The host's work space: the default takes 0x13F's need, 1 MiB does not.
        {"0x13F default work space",
         with(bbt18, {"--sockets", "1", "--set", "Bad block handling type=0x13F", "--image", img4, "powerup", "erase",
                      "program", "verify", "read"}),
         nandjob::kPass, "read: socket 1 matches the image", [] {}},
        // The part writes its on-die ECC into the spare area: read compares the main bytes there.
        {"0x14E on-die ECC partition read back",
         with(omap, {"--sockets", "1,2", "--bad", "2:2", "--image", img8(), "--dump", dump, "powerup", "erase",
                     "program", "verify", "read"}),
         nandjob::kPass, "read: socket 1 matches the image",
         [&] {
             const std::vector<u8> spare = file(dump + "/socket1.bin", 4096, kPage - 4096);
             EXPECT_FALSE(std::equal(spare.begin(), spare.end(), image16.begin() + 4096)) << "no on-die ECC";
             fs::remove_all(dump);
         }},
        // A factory bad block among the FCB copies: its withheld pages read as the bad block holds.
        {"0x145 bad block in the boot area read back",
         with(dbbt, {"--sockets", "1,2", "--bad", "1:2", "--bad", "2:5", "--image", imgDbbt, "powerup", "erase",
                     "program", "verify", "read"}),
         nandjob::kPass, "pages withheld on bad blocks read as the bad block holds", [] {}},
        {"0x13F small work space",
         with(bbt18, {"--sockets", "1", "--set", "Bad block handling type=0x13F", "--work-space", "1048576", "--image",
                      img4, "powerup"}),
         nandjob::kJobError, "",
         [&] { EXPECT_NE(err.str().find("initialisation failed: error 545"), std::string::npos) << err.str(); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<std::string> args = {"--set", "Check BB Marker In DataFile=0"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        EXPECT_EQ(run(args), r.status) << out.str() << err.str();
        EXPECT_NE(out.str().find(r.line), std::string::npos) << out.str();
        r.check();
    }
}
