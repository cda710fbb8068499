// The service routines every scheme uses.
#include <optional>
#include <cstring>
#include <vector>

#include "BBMgr_None.h"
#include "BBMgr_Skip.h"
#include "LayoutChecker.h"

using namespace testkit;

namespace {

// A scheme on a small geometry, with an image window over chosen blocks.
class Services : public SchemeFixture {
protected:
    // 10 device blocks, 8 image blocks of 4 pages of 16 + 4 bytes; at most 4 bad.
    Geometry small() {
        // A page is 20 bytes, a block 80 and the image 640; the offsets in the tests below are
        // worked out from these numbers.
        Geometry g;
        g.devBlocks = 10;
        g.imgBlocks = 8;
        g.pagesPerBlk = 4;
        g.maxBadBlks = 4;
        g.mainWords = 16;
        g.spareWords = 4;
        return g;
    }
    BadBlockMgr* build(UL id, const Geometry& g) {
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(id));
        // The harness keeps the scheme and the caller only borrows the pointer. After another
        // build, use the newly returned pointer.
        return hh.scheme();
    }
    // A window over image blocks [first, first + count).
    ImagePageInfo window(UL first, UL count, const Geometry& g) {
        const u64 blockBytes = u64(g.pagesPerBlk) * g.pageBytes();
        // Replaces the shared buffer, so windows made earlier must not be used after this call:
        // their pointers may no longer be valid.
        image.assign(std::size_t(blockBytes * count), 0);
        ImagePageInfo w;
        w.beg_data_p = image.data();
        // The end pointer is inclusive: it names the last byte of the window, not the one after
        // it.
        w.end_data_p = image.data() + image.size() - 1;
        // The offset counts from the start of the image, so a window at block 3 of the small
        // geometry starts at 3 * 80 = 240.
        w.beg_data_offset = UL(first * blockBytes);
        w.beg_sector = first;
        w.num_sectors = count;
        return w;
    }
    bool get(BadBlockMgr* m, UL block, UL page, ImagePageInfo& w, UC** buf) {
        // Starts with the other mode, so finding DATA_MODE_GANG afterwards proves that the call
        // wrote it.
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        const bool ok = host.callVoid([&] { m->PageDataGet(block, page, mode, buf, w); });
        // After a raised error the mode is not checked, as the call may have stopped before
        // setting it.
        if (ok) {
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
        }
        return ok;
    }
    std::vector<u8> image;
};

}  // namespace

TEST_F(Services, PageDataGetLocatesPagesInTheWindow) {
    const Geometry g = small();
    BadBlockMgr* m = build(0, g);  // None: counts 8 and 8
    ImagePageInfo all = window(0, 8, g);
    UC* buf[4] = {};
    ASSERT_TRUE(get(m, 7, 3, all, buf));  // the last page of the last image block
    // In gang mode all four sockets get the same page: page 31 of the image, at byte 620 of 640.
    for (auto* p : buf) EXPECT_EQ(p, image.data() + (7 * 4 + 3) * 20);
    // Page = pages per block passes the page test: it is the next block's page 0.
    ASSERT_TRUE(get(m, 2, 4, all, buf));
    EXPECT_EQ(buf[0], image.data() + 3 * 4 * 20);
    // Page 4 of block 7 would start at byte 640, just past the image, so the window test refuses
    // what the page test lets through.
    EXPECT_FALSE(get(m, 7, 4, all, buf)) << "at the image's end";
    EXPECT_EQ(host.errors().back().code, 40u);
    EXPECT_EQ(host.errors().back().message, "");
    EXPECT_FALSE(get(m, 0, 5, all, buf)) << "page above the pages per block";

    // A window at a non-zero offset: its first page is beg_data_p itself.
    ImagePageInfo mid = window(3, 2, g);
    ASSERT_TRUE(get(m, 3, 0, mid, buf));
    EXPECT_EQ(buf[0], image.data());
    ASSERT_TRUE(get(m, 4, 3, mid, buf));
    // Block 4 page 3 is image page 19 and the window starts at page 12, so the data lies 7 * 20 =
    // 140 bytes in and ends on the window's last byte, 159.
    EXPECT_EQ(buf[0], image.data() + (4 * 4 + 3 - 12) * 20);
    EXPECT_FALSE(get(m, 5, 0, mid, buf)) << "past the window's end";
    // Image page 11 starts at byte 220, below the window's start at 240. The offset has to be
    // tested before the subtraction, which would wrap in unsigned arithmetic.
    EXPECT_FALSE(get(m, 2, 3, mid, buf)) << "before the window's start";
    // Now the window ends at byte 158, one short of the last byte of block 4 page 3, so the whole
    // page has to fit and not just its start.
    mid.end_data_p -= 1;
    EXPECT_FALSE(get(m, 4, 3, mid, buf)) << "last byte one past the window";

    UC* r = nullptr;
    // The read variant returns a single pointer. Block 3 page 1 is the window's second page, hence
    // 20 bytes in, and the shortened end does not affect it.
    ASSERT_TRUE(host.callVoid([&] { m->PageDataGetRead(3, 1, r, mid); }));
    EXPECT_EQ(r, image.data() + 20);
}

TEST_F(Services, PageDataGetBlockTestUsesTheSchemesCounts) {
    const Geometry g = small();
    BadBlockMgr* m = build(1, g);  // Skip: min(8, 10 - 4) = 6 for both counts
    ASSERT_EQ(m->NumBlocksProgGet(), 6u);
    ImagePageInfo all = window(0, 8, g);
    UC* buf[4] = {};
    EXPECT_TRUE(get(m, 6, 0, all, buf)) << "a block equal to the counts does not exceed them";
    // Block 7 starts at byte 560 of 640, so the window would allow it and the refusal can only
    // come from the block counts.
    EXPECT_FALSE(get(m, 7, 0, all, buf)) << "inside the image but beyond both counts";
}

TEST_F(Services, PageDataGetUses64BitOffsets) {
    // 2^20 blocks of 64 pages of 4320 bytes: a 290 GB image.
    Geometry g = partGeometry();
    g.devBlocks = g.imgBlocks = 1u << 20;
    BadBlockMgr* m = build(0, g);
    // This is 276480021600, which needs more than 32 bits: the high word is 64 and the low word
    // 1602114656. The first factor is widened so that the product is not cut off.
    const u64 offset = (u64(1000000) * 64 + 5) * 4320;
    std::vector<u8> page(4320);
    ImagePageInfo w;
    // The buffer holds just the one page looked for, and the offset places it deep in the image,
    // so no 290 GB buffer is needed.
    w.beg_data_p = page.data();
    w.end_data_p = page.data() + page.size() - 1;
    w.beg_data_offset = UL(offset);
    w.beg_data_offset_hi = UL(offset >> 32);
    UC* buf[4] = {};
    ASSERT_TRUE(get(m, 1000000, 5, w, buf));
    EXPECT_EQ(buf[3], page.data());
    // The next page starts right behind the one-page window.
    EXPECT_FALSE(get(m, 1000000, 6, w, buf));
}

TEST_F(Services, SkipTranslationFromAPartitionStart) {
    BadBlockMgr* m = build(1, small());
    m->NewDevicesNotify();
    // Mask 0x1 reports for socket 0 only. The expected numbers hold whatever order the blocks were
    // reported in.
    for (UL b : {7u, 3u, 4u}) m->ReportBadBlock(0x1, b);  // unsorted
    struct {
        // With 3, 4 and 7 bad, the good blocks from 0 are 0, 1, 2, 5, 6, 8, so block 5 becomes 8.
        // Counting from 4 they are 5, 6, 8, so block 4 becomes 5. A block below the start stays as
        // it is, and bad blocks before the start do not shift anything.
        UL from, block, expect;
    } rows[] = {{0, 2, 2}, {0, 3, 5}, {0, 4, 6}, {0, 5, 8}, {4, 3, 3}, {4, 4, 5}, {4, 5, 6}, {4, 6, 8}, {8, 8, 8}};
    for (auto& r : rows) {
        UL phys[4];
        m->BlockNumTranslate_Skip(r.block, phys, r.from);
        EXPECT_EQ(phys[0], r.expect) << "from " << r.from << " block " << r.block;
        // Socket 1 has no bad blocks, so its number is unchanged: each socket is translated by its
        // own list.
        EXPECT_EQ(phys[1], r.block);
        // The overload with a start block is called through the derived type; the cast is valid
        // because build(1) created a BBMgr_Skip.
        static_cast<BBMgr_Skip*>(m)->BlockNumTranslate(r.block, phys, r.from);
        EXPECT_EQ(phys[0], r.expect);
    }
}

TEST_F(Services, SkipTranslationPastTheDevice) {
    BadBlockMgr* m = build(1, small());
    m->NewDevicesNotify();
    m->ReportBadBlock(0x8, 8);
    m->ReportBadBlock(0x8, 9);
    UL phys[4];
    // On socket 3 blocks 8 and 9 are bad, so block 8 moves to 10, while the device ends at block
    // 9.
    ASSERT_FALSE(host.callVoid([&] { m->BlockNumTranslate_Skip(8, phys, 0); }));
    EXPECT_EQ(host.errors().back().code, 40u);
    EXPECT_EQ(host.errors().back().file, "..\\BadBlockMgr");
    // Socket index 3 out of the job: the service routine lets it pass ...
    SchemeHarness::setActive(0x7);
    ASSERT_TRUE(host.callVoid([&] { m->BlockNumTranslate_Skip(8, phys, 0); }));
    // The number is still written for the inactive socket, one past the device, so a caller must
    // not use it unchecked.
    EXPECT_EQ(phys[3], 10u);
    EXPECT_EQ(phys[0], 8u);
    // ... "Skip Bad Blocks" refuses it on any socket.
    ASSERT_FALSE(host.callVoid([&] { m->BlockNumTranslate(8, phys); }));
    EXPECT_EQ(host.errors().back().code, 40u);
    EXPECT_EQ(host.errors().back().file, "..\\BBMgr_Skip");
    EXPECT_EQ(host.errors().back().message, "");
}

TEST_F(Services, SwapEndian) {
    BadBlockMgr* m = build(0, small());
    // The ASSERT inside returns from this lambda only, so the cases after a failed one still run.
    auto raises = [&](auto f, const char* message) {
        ASSERT_FALSE(host.callVoid(f));
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, message);
    };
    UC a[8] = {1, 2, 3, 4, 5, 6, 7, 8}, d[8] = {};
    m->BBMgr_SwapEndian(a, 4, d, 32);
    EXPECT_EQ(std::vector<UC>(d, d + 4), (std::vector<UC>{4, 3, 2, 1}));
    // A null destination means the source buffer itself is rewritten, so from here on a holds the
    // swapped bytes.
    m->BBMgr_SwapEndian(a, 8, nullptr, 16);  // in place
    EXPECT_EQ(std::vector<UC>(a, a + 8), (std::vector<UC>{2, 1, 4, 3, 6, 5, 8, 7}));
    std::memset(d, 0, sizeof d);
    m->BBMgr_SwapEndian(a, 3, d, 0);  // width 0: the bus width, a plain copy on 8 bits
    // The first three bytes of the swapped a are copied, and the fourth stays 0 because the count
    // is in bytes.
    EXPECT_EQ(std::vector<UC>(d, d + 4), (std::vector<UC>{2, 1, 4, 0}));
    std::vector<UC> page(20), out(20);
    for (int i = 0; i < 20; ++i) page[i] = UC(i);
    m->BBMgr_SwapEndian(page.data(), 0, out.data(), 32);  // count 0: one page of 20 bytes
    // Each group of four is reversed: bytes 0 to 3 put 3 first, and bytes 16 to 19 put 16 last.
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[19], 16);
    raises([&] { m->BBMgr_SwapEndian(a, 3, d, 16); }, "wrong parameters A\n");
    // Six bytes are one 32-bit group and a half; the count must be a multiple of the width in
    // bytes.
    raises([&] { m->BBMgr_SwapEndian(a, 6, d, 32); }, "wrong parameters A\n");
    raises([&] { m->BBMgr_SwapEndian(a, 4, d, 24); }, "wrong parameters 2\n");
    // A null source is refused even with a null destination, so the in-place form still needs a
    // source.
    raises([&] { m->BBMgr_SwapEndian(nullptr, 4, nullptr, 8); }, "wrong parameters 1\n");
    raises([&] { m->BBMgr_SwapEndian(nullptr, 4, d, 8); }, "wrong parameters 1\n");
}

TEST_F(Services, TablePageCopy) {
    BadBlockMgr* m = build(0, small());
    // The words 0x1234 0xABCD 0x5678 as they lay in memory, big-endian.
    UC src[6] = {0x12, 0x34, 0xAB, 0xCD, 0x56, 0x78}, dst[6] = {};
    m->BBTable_Flexmemcpy(dst, src, 3, 8);
    // The count is in words. On an 8-bit bus each word gives one byte, its low one, which comes
    // second in big-endian order: 0x1234 gives 0x34.
    EXPECT_EQ(std::vector<UC>(dst, dst + 3), (std::vector<UC>{0x34, 0xCD, 0x78}));
    m->BBTable_Flexmemcpy(dst, src, 3, 16);
    EXPECT_EQ(std::vector<UC>(dst, dst + 6), std::vector<UC>(src, src + 6));
    const US words[3] = {0x1234, 0xABCD, 0x5678};
    std::memset(dst, 0, sizeof dst);
    // Takes word values instead of bytes in memory and writes the high byte first, so the result
    // equals the byte version's whatever the byte order of the machine running the test.
    m->BBTable_FlexmemcpyWords(dst, words, 3, 16);
    EXPECT_EQ(std::vector<UC>(dst, dst + 6), std::vector<UC>(src, src + 6));
    m->BBTable_FlexmemcpyWords(dst, words, 3, 0);  // the 8-bit bus
    EXPECT_EQ(std::vector<UC>(dst, dst + 3), (std::vector<UC>{0x34, 0xCD, 0x78}));
    // The source needs two bytes per word even for the 8-bit bus: 20 words take 40 bytes and yield
    // 20. Byte 39 is the low byte of the last word and so ends up in out[19].
    std::vector<UC> page(40, 0x11), out(20, 0);
    page[39] = 0x99;
    m->BBTable_Flexmemcpy(out.data(), page.data(), 0, 0);  // count 0: main + spare words
    EXPECT_EQ(out[19], 0x99);
    ASSERT_FALSE(host.callVoid([&] { m->BBTable_Flexmemcpy(dst, src, 3, 32); }));
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "BBTable_Flexmemcpy Error\n");
}

TEST_F(Services, UserDataSizeCheck) {
    Geometry g = small();
    BadBlockMgr* m = build(0, g);
    auto check = [&](const char* size, UL max) {
        // The size reaches the check as text from the host, so each case sets it anew before the
        // call.
        host.setJobInfo(18, std::string(size));
        return host.call([&] { return m->UserDataSizeCheck(max); });
    };
    // The limit is inclusive, and the accepted size is the return value.
    EXPECT_EQ(check("100", 100), 100u);
    ASSERT_FALSE(check("101", 100));
    EXPECT_EQ(host.errors().back().code, 41u);
    EXPECT_EQ(host.errors().back().message,
              "User data image size exceeds maximum available size (101 bytes provided, 100 bytes max)");

    // With these set, the argument is no longer compared with the whole size but with the die's
    // available range, 400 - 100 = 300 bytes.
    g.wholeUserDataMax = 1000;
    g.dieAvailStart = 100;
    g.dieAvailEnd = 400;
    g.dieImgStart = 100;
    g.dieImgEnd = 350;
    m = build(0, g);
    EXPECT_EQ(check("1000", 300), 1000u);
    ASSERT_FALSE(check("1001", 300));
    EXPECT_EQ(host.errors().back().message, "Whole user data image size exceeds whole maximum available size on the "
                                            "devic (1001 bytes provided, 1000 bytes max)");
    // The whole size of 500 passes its limit of 1000; the die's 300 available bytes then exceed
    // the 299 the scheme can take.
    ASSERT_FALSE(check("500", 299));
    EXPECT_EQ(host.errors().back().message, "User data image size exceeds maximum available size on the Die for "
                                            "the requirement of the BadBlockScheme (300 bytes provided, 299 bytes "
                                            "max)");
    // Now the image covers 450 - 100 = 350 bytes of a range of 300. The changed geometry takes
    // effect through the new build below.
    g.dieImgEnd = 450;
    m = build(0, g);
    ASSERT_FALSE(check("500", 1000));
    EXPECT_EQ(host.errors().back().message, "User data image size for the Die exceeds maximum available size on "
                                            "the Die (350 bytes provided, 300 bytes max)");
}

TEST_F(Services, UserDataSizeThatIsMissingOrNotANumberIsRefused) {
    BadBlockMgr* m = build(0, small());
    for (std::optional<std::string> text :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("12k"),
          std::optional<std::string>("-1"), std::optional<std::string>("4294967296")}) {
        host.setJobInfo(18, text);
        EXPECT_FALSE(host.call([&] { return m->UserDataSizeCheck(1u << 30); })) << text.value_or("(none)");
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, "Missing or invalid user data image size from the host");
        EXPECT_EQ(host.errors().back().file, "..\\BadBlockMgr");
    }
    // The largest 32-bit value is still a valid size, and it passes because the limit given is
    // equal to it.
    host.setJobInfo(18, std::string("4294967295"));
    EXPECT_EQ(host.call([&] { return m->UserDataSizeCheck(0xFFFFFFFFu); }), 0xFFFFFFFFu);
}

TEST_F(Services, RequiredSettingAndSocketNumbers) {
    BadBlockMgr* m = build(0, small());
    UL v = 0;
    host.setValue("Blocks of Something", 12);
    EXPECT_NE(m->SFValueGetPrivate("Blocks of Something", &v, 77, "..\\BBMgr_Caller"), 0);
    EXPECT_EQ(v, 12u);
    ASSERT_FALSE(host.callVoid([&] { m->SFValueGetPrivate("Partition 9 Start", &v, 77, "..\\BBMgr_Caller"); }));
    EXPECT_EQ(host.errors().back().code, 553u);
    // The error carries the line and file passed in, so it points to the scheme that asked for the
    // setting and not to the shared routine.
    EXPECT_EQ(host.errors().back().line, 77u);
    EXPECT_EQ(host.errors().back().file, "..\\BBMgr_Caller");
    EXPECT_EQ(host.errors().back().message, "Missing parameter: Partition 9 Start");
    EXPECT_EQ(BadBlockMgr::SocketNumChange(1), 4u);
    EXPECT_EQ(BadBlockMgr::SocketNumChange(4), 1u);
}

TEST_F(Services, BadBlockTable) {
    BadBlockMgr* m = build(1, small());
    m->NewDevicesNotify();
    for (UL b : {9u, 2u, 5u}) m->ReportBadBlock(0x2, b);
    m->ReportBadBlock(0x4, 6);
    UL* t = nullptr;
    // The table is asked for by socket index, while bad blocks are reported by bit mask: index 1
    // matches mask 0x2.
    EXPECT_EQ(m->GetBadBlockTable(1, &t), 3u);
    ASSERT_NE(t, nullptr);
    // Blocks stay in the order reported. The unused rest is zero, which is also a valid block
    // number, so the returned count decides where the list ends.
    EXPECT_EQ(std::vector<UL>(t, t + 5), (std::vector<UL>{9, 2, 5, 0, 0}));
    UL* t2 = nullptr;
    EXPECT_EQ(m->GetBadBlockTable(2, &t2), 1u);
    EXPECT_EQ(t2, t) << "one shared table";
    // The second call overwrote what t pointed to and cleared the longer old list, so a caller
    // must copy a table it wants to keep before asking for another socket.
    EXPECT_EQ(std::vector<UL>(t, t + 5), (std::vector<UL>{6, 0, 0, 0, 0}));
    ASSERT_FALSE(host.callVoid([&] { m->GetBadBlockTable(0, nullptr); }));
    EXPECT_EQ(host.errors().back().code, 32u);
    EXPECT_EQ(host.errors().back().message, "assert failed: pBBTable != NULL");
    // The four sockets have indices 0 to 3, so 4 is the first one refused.
    ASSERT_FALSE(host.callVoid([&] { m->GetBadBlockTable(4, &t); }));
    EXPECT_EQ(host.errors().back().message, "assert failed: nDUT < MAX_SOCKET_NUM");
}
