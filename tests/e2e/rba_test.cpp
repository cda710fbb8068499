// The RBA table schemes on the board: four sockets of this part with their own
// factory bad blocks, erase, blank check, program, verify and read, then every
// block of every part checked page by page against placements, tables and
// duplicates worked out by hand from the bad-block lists.
#include <gtest/gtest.h>

#include <map>

#include "BoardJob.h"

namespace {

using e2e::BoardJob;
using e2e::kMain;
using e2e::kPageBytes;

// Each byte is two digits plus one separator, so the index moves by 3: "81 7E 00 00" is read at 0,
// 3, 6 and 9 and gives four bytes. An empty string gives an empty vector.
std::vector<u8> hex(const std::string& text) {
    std::vector<u8> v;
    for (std::size_t i = 0; i < text.size(); i += 3) v.push_back(u8(std::stoul(text.substr(i, 2), nullptr, 16)));
    return v;
}

// One socket's bad blocks, which the job is given, and the result expected from them. With
// `failure` set the checks stop at "nothing was touched", and the table fields go unused.
struct SocketPlan {
    std::set<u32> bad;
    // Holds only blocks that carry the image: SORVETH's third socket pairs 4014 with 4093 in its
    // stream, but 4014 lies past the user range, so 4093 must stay erased.
    std::map<u32, u32> moved;  // logical -> physical where not the same
    u32 table, dup;            // physical table blocks
    // Byte order and width follow the scheme: 4095 is 00 00 0F FF in RBAQTX25, FF 0F 00 00 in
    // RBAQTX14, and SORVETH's numbers take two bytes.
    std::string stream;        // the table's first bytes; zero (0xFF for SORVETH) after them
    const char* failure;       // the event-log line of a socket failed at power-up, or null
};

struct JobCase {
    const char* name;
    u32 id, imageBlocks;
    std::pair<u32, u32> user;  // logical blocks carrying the image (first, end)
    // Equal numbers mean that the scheme has one table and no duplicate.
    u32 tableLogical, dupLogical;
    bool blankPages;  // the table blocks' other pages: the blank page, else the image
    bool sectors528;
    SocketPlan s[4];
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

// The blank pages' golden sectors.
std::vector<u8> blankPage(bool sectors528) {
    std::vector<u8> p(kPageBytes, 0x00);
    if (sectors528) {
        // Eight sectors of 528 bytes end at 4224; the rest of the page keeps its zeros.
        for (std::size_t i = 0; i < 8; ++i) {
            const auto chunk = hex("FF FF FF FF FF FF 83 5D 1B FB F9 E3 C5 0A D1 CA");
            std::copy(chunk.begin(), chunk.end(), p.begin() + std::ptrdiff_t(528 * i + 512));
        }
    } else {
        std::fill(p.begin() + kMain, p.end(), 0xFF);
        // The seven bytes fill 9 to 15 of each 16-byte spare chunk; bytes 0 to 8, and the spare
        // area past the eighth chunk, stay 0xFF.
        for (std::size_t i = 0; i < 8; ++i) {
            const auto par = hex("EE 94 23 4B A3 78 19");
            std::copy(par.begin(), par.end(), p.begin() + std::ptrdiff_t(kMain + 16 * i + 9));
        }
    }
    return p;
}

class RbaJob : public BoardJob, public ::testing::WithParamInterface<JobCase> {};

TEST_P(RbaJob, PartsHoldTheImageTablesAndDuplicates) {
    const JobCase& c = GetParam();
    // Two pages a block: page 0 of a table block carries the stream, page 1 stands for its other
    // pages.
    geometry(4096, 2, 80);
    // Bad blocks and host settings have to be in place before start(), since a socket's power-up
    // failure is expected as soon as it returns.
    for (int s = 0; s < 4; ++s) bad[size_t(s)] = c.s[s].bad;
    host.setValue("Bad block handling type", c.id);
    // RBAQTX14's 528-byte sectors put data bytes where this part's factory mark
    // lies (byte 4096), so its jobs do not check the image for marks.
    if (c.sectors528) host.setValue("Check BB Marker In DataFile", 0);
    start(patternImage(c.imageBlocks));
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        if (c.s[s].failure) {
            EXPECT_TRUE(host.logContains(c.s[s].failure));
            EXPECT_TRUE(failed(u32(s)));
        } else {
            EXPECT_FALSE(failed(u32(s)));
        }
    }
    eraseProgramVerify();

    const bool sorveth = c.id == 0xDA;
    for (u32 s = 0; s < 4; ++s) {
        const SocketPlan& plan = c.s[s];
        SCOPED_TRACE("socket index " + std::to_string(s));
        if (plan.failure) {
            // The other sockets were programmed in the same job, so this shows that a failed
            // socket received none of it.
            for (u32 q = 0; q < nBlocks; ++q) ASSERT_TRUE(untouched(s, q)) << q;
            continue;
        }
        // The inverse of the placement, so that the walk over physical blocks can look up their
        // contents: with 5 moved to 4094, holds[4094] is 5 and block 5 has no entry.
        std::map<u32, u32> holds;  // physical -> logical user block
        for (u32 l = c.user.first; l < c.user.second; ++l) {
            auto m = plan.moved.find(l);
            holds[m == plan.moved.end() ? l : m->second] = l;
        }
        // The table stream: the main area, or the data parts of the 528-byte sectors.
        const std::vector<u8> table = content(s, plan.table, 0);
        std::vector<u8> stream;
        // Joins eight 512-byte pieces into 4096 bytes. With 528-byte sectors the 16 bytes after
        // each piece are left out, or they would break the stream at byte 512.
        for (std::size_t i = 0; i < 8; ++i) {
            const std::size_t at = c.sectors528 ? 528 * i : 512 * i;
            stream.insert(stream.end(), table.begin() + std::ptrdiff_t(at), table.begin() + std::ptrdiff_t(at + 512));
        }
        const std::vector<u8> head = hex(plan.stream);
        EXPECT_EQ(std::vector<u8>(stream.begin(), stream.begin() + std::ptrdiff_t(head.size())), head);
        for (std::size_t i = head.size(); i < stream.size(); ++i) ASSERT_EQ(stream[i], sorveth ? 0xFF : 0x00) << i;
        // Not for 528-byte sectors: their last data part runs from 3696 to 4207, across the start
        // of the spare area.
        if (!c.sectors528) {
            for (std::size_t i = 0; i < 8; ++i) {
                const std::size_t ff = sorveth && i == 0 ? 6 : 9;  // SORVETH's code at spare 6 to 8
                for (std::size_t j = 0; j < ff; ++j)
                    ASSERT_EQ(table[kMain + 16 * i + j], 0xFF) << "spare chunk " << i << " byte " << j;
            }
        }
        if (c.dupLogical != c.tableLogical) {
            EXPECT_EQ(content(s, plan.dup, 0), table) << "the duplicate";
        }

        // Each physical block falls in one class, bad ones first. The last branch also catches
        // spare replacement blocks that were written without need.
        for (u32 q = 0; q < nBlocks; ++q) {
            SCOPED_TRACE("block " + std::to_string(q));
            if (bad[s].count(q)) {
                ASSERT_TRUE(untouched(s, q));
            } else if (q == plan.table || (q == plan.dup && c.dupLogical != c.tableLogical)) {
                // The block's logical number picks the image pages: BCM's third socket has its
                // duplicate at physical 3966, yet page 1 there comes from image block 3967. Page 0
                // was compared above.
                const u32 l = q == plan.table ? c.tableLogical : c.dupLogical;
                for (u32 p = 1; p < nPages; ++p)
                    ASSERT_TRUE(content(s, q, p) == (c.blankPages ? blankPage(c.sectors528) : imagePage(l, p))) << p;
            } else if (auto it = holds.find(q); it != holds.end()) {
                for (u32 p = 0; p < nPages; ++p) ASSERT_TRUE(content(s, q, p) == imagePage(it->second, p)) << p;
            } else {
                ASSERT_TRUE(erased(s, q));
            }
        }
        // The read buffer is indexed by logical block, so moved blocks must come back at their
        // original numbers.
        const std::vector<u8> back = read(s);
        for (u32 l = c.user.first; l < c.user.second; ++l)
            for (u32 p = 0; p < nPages; ++p)
                ASSERT_TRUE(imagePage(back, l, p) == imagePage(l, p)) << "read, logical " << l;
    }
    finish();
}

// In RBAQTX25's second socket 4095 is bad, so 5 goes to 4094 and 17 to 4093. The stream shows this
// as 00 00 00 05 00 00 0F FE and 00 00 00 11 00 00 0F FD, and the 0F FC before them is 4092, the
// next block down.
const JobCase kJobs[] = {
    {"RBAQTX25",
     0x113,
     1978,
     {0, 1976},
     1976,
     1977,
     true,
     false,
     {{{}, {}, 1976, 1983, "81 92 A5 A7 00 00 00 00 00 00 0F FF", nullptr},
      {{5, 17, 4095},
       {{5, 4094}, {17, 4093}},
       1976,
       1983,
       "81 92 A5 A7 00 00 00 03 00 00 0F FC 00 00 00 05 00 00 0F FE 00 00 00 11 00 00 0F FD",
       nullptr},
      {{1976, 1983, 2000},
       {},
       1977,
       1982,
       "81 92 A5 A7 00 00 00 00 00 00 0F FD 00 00 07 B8 00 00 0F FF 00 00 07 BF 00 00 0F FE",
       nullptr},
      {{1975, 1984},
       {{1975, 4095}},
       1976,
       1983,
       "81 92 A5 A7 00 00 00 01 00 00 0F FE 00 00 07 B7 00 00 0F FF",
       nullptr}}},
    {"RBAQTX22",
     0x118,
     3954,
     {0, 3952},
     3952,
     3953,
     true,
     false,
     {{{}, {}, 3952, 3967, "81 92 A5 A7 00 00 00 00 00 00 0F FF", nullptr},
      {{100}, {{100, 4095}}, 3952, 3967, "81 92 A5 A7 00 00 00 01 00 00 0F FE 00 00 00 64 00 00 0F FF", nullptr},
      {{3952, 3967},
       {},
       3953,
       3966,
       "81 92 A5 A7 00 00 00 00 00 00 0F FD 00 00 0F 70 00 00 0F FF 00 00 0F 7F 00 00 0F FE",
       nullptr},
      {{3951, 3968},
       {{3951, 4095}},
       3952,
       3967,
       "81 92 A5 A7 00 00 00 01 00 00 0F FE 00 00 0F 6F 00 00 0F FF",
       nullptr}}},
    {"RBAQTX14",
     0x115,
     960,
     {1, 960},
     0,
     0,
     true,
     true,
     {{{}, {}, 0, 0, "A6 A5 92 81 00 00 00 00 FF 0F 00 00", nullptr},
      {{959, 4095}, {{959, 4094}}, 0, 0, "A6 A5 92 81 02 00 00 00 FD 0F 00 00 BF 03 00 00 FE 0F 00 00", nullptr},
      {{1, 960}, {{1, 4095}}, 0, 0, "A6 A5 92 81 01 00 00 00 FE 0F 00 00 01 00 00 00 FF 0F 00 00", nullptr},
      {{0}, {}, 0, 0, "", "0 block is bad block on DUT1 \n"}}},
    {"BCM",
     0xC1,
     3970,
     {0, 3952},
     3952,
     3967,
     false,
     false,
     {{{}, {}, 3952, 3967, "81 92 A5 A7 00 00 00 00 00 00 0F FF", nullptr},
      {{5, 4095}, {{5, 4094}}, 3952, 3967, "81 92 A5 A7 00 00 00 02 00 00 0F FD 00 00 00 05 00 00 0F FE", nullptr},
      {{3952, 3967}, {}, 3953, 3966, "81 92 A5 A7 00 00 00 01 00 00 0F FE", nullptr},
      {{3951, 3968},
       {{3951, 4095}},
       3952,
       3967,
       "81 92 A5 A7 00 00 00 01 00 00 0F FE 00 00 0F 6F 00 00 0F FF",
       nullptr}}},
    {"SORVETH",
     0xDA,
     4096,
     {0, 4014},
     4094,
     4095,
     false,
     false,
     {{{}, {}, 4094, 4095, "81 7E 00 00", nullptr},
      {{10}, {{10, 4093}}, 4094, 4095, "81 7E 01 00 0A 00 FD 0F", nullptr},
      {{4014, 4050}, {}, 4094, 4095, "81 7E 01 00 AE 0F FD 0F D2 0F 00 00", nullptr},
      {{4094}, {}, 4094, 4095, "", "Not enough blocks for bad block table area 4094 on DUT1 \n"}}},
};
// The case name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Schemes, RbaJob, ::testing::ValuesIn(kJobs),
                         [](const ::testing::TestParamInfo<JobCase>& i) { return std::string(i.param.name); });

}  // namespace
