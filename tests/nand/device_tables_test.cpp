// The device file's tables hold the part's description.
#include <gtest/gtest.h>

#include "NandTables.h"
#include "TestReset.h"

TEST(DeviceTables, DescribeTheMt29f8g08abbcah) {
    // The tables are writable globals, so their load-time values are restored before they are
    // read.
    testreset::resetAll();
    EXPECT_EQ(_parms.manufacturer_id, 0x2C);
    EXPECT_EQ(_parms.device_id, 0xA3);
    // The address space in bus words: every block page and every OTP page of 4320 bytes.
    EXPECT_EQ(_parms.device_size, (4096u * 64 + 30) * 4320);
    // 4096 blocks plus 30 OTP sectors make 4126.
    EXPECT_EQ(_parms.num_sectors, alg_params.dev_blocks + nandotp_info.num_otp_sectors);
    EXPECT_EQ(alg_params.main_words + alg_params.spare_words, 4320u);
    EXPECT_EQ(IntPellSectorGroups[0].sector_size, alg_params.pages_per_blk * 4320);
    // The groups must join without a gap: 64 pages of 4320 bytes are 276480 per block, times 4096
    // blocks.
    EXPECT_EQ(IntPellSectorGroups[1].start,
              u64(IntPellSectorGroups[0].sector_size) * IntPellSectorGroups[0].sector_count);
    EXPECT_EQ(IntPellSectorGroups[2].sector_count, 0u);
    // Pins: 9 named, 22 + 18 + 15 filler entries, 63 in all.
    EXPECT_EQ(_pins[3].pin_code, 65696u);
    // Entries 30 and 31, like 47 and 48, differ, so an entry added or dropped ahead of either pair
    // shifts a value and fails here.
    EXPECT_EQ(_pins[30].pin_code, 31u);
    EXPECT_EQ(_pins[31].pin_code, 32u);
    EXPECT_EQ(_pins[31].pin_kind, 4u);
    EXPECT_EQ(_pins[47].pin_code, 3u);
    EXPECT_EQ(_pins[47].pin_kind, 11u);
    EXPECT_EQ(_pins[48].pin_code, 31u);
    EXPECT_EQ(_pins[62].pin_code, 31u);
}

TEST(DeviceTables, OtpSectorsMapToBlockZeroPagesTwoToThirtyOne) {
    struct Case {
        u32 sector;
        bool present;
        u32 page;
    };
    // A sector's page is its number less 0x1000 plus 2: 0x101D gives 29 + 2 = 31. 0x101E is one
    // past the 30 sectors.
    for (Case c : {Case{0x1000, true, 2}, Case{0x101D, true, 31}, Case{0x101E, false, 0}}) {
        const NAND_OTP_SECTOR* found = nullptr;
        for (u32 i = 0; i < nandotp_info.num_otp_sectors; ++i)
            if (nandotp_info.otp_sectors_p[i].sector_id == c.sector) found = &nandotp_info.otp_sectors_p[i];
        EXPECT_EQ(found != nullptr, c.present) << std::hex << c.sector;
        if (found) {
            EXPECT_EQ(found->block, 0u);
            EXPECT_EQ(found->page, c.page);
        }
    }
    // Index 30 lies past num_otp_sectors, so the search above does not reach it.
    EXPECT_EQ(nandotp_info.otp_sectors_p[30].sector_id, 0u);  // the table ends with an empty entry
}

TEST(DeviceTables, WritableTablesReturnToTheirLoadTimeValues) {
    // Each value written differs from the load-time one, so a reset that skipped a table would
    // show.
    _parms.reserved4 = 0x300;
    default_BBmark_16bitsmallpage[0] = 5;
    bDisable_VL = 1;
    testreset::resetAll();
    EXPECT_EQ(_parms.reserved4, 0xC0u);
    EXPECT_EQ(default_BBmark_16bitsmallpage[0], 2);
    EXPECT_EQ(default_BBmark_16bitsmallpage[6], 15);
    EXPECT_EQ(bDisable_VL, 0);
}
