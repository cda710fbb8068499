// Each skip variant's registry row, base chain and destructor trace.
#include <cstdint>
#include <string>

#include "BBMgr_Skip.h"
#include "LayoutChecker.h"

using namespace testkit;

namespace {

struct Identity {
    UL id;
    const char* name;
    const char* file;
    bool onSkip;  // derives from BBMgr_Skip (else from BadBlockMgr directly)
    const char* dtor;
};

const Identity kIdentities[] = {
    {0x15, "1000 Logical Block Skip", "..\\BBMgr_1000_Logical_Block_Skip", false,
     "BBMgr_1000_Logical_Block_Skip: dtor\n"},
    {0x36, "1000 Logical Block Skip 2.0", "..\\BBMgr_1000_Logical_Block_Skip_2", false,
     "BBMgr_2_1000_LogBlock_Skip: dtor\n"},
    {0x3c, "Skip with Specail Bad Block Mark", "..\\BBMgr_Skip_BBMark", false, "BBMgr_Skip_BBMark: dtor\n"},
    {0x58, "Skip_Quintaro", "..\\BBMgr_Skip_Quintaro", false, "BBMgr_Skip_Quintaro: dtor\n"},
    {0x5e, "Skip with Required Good Blocks", "..\\BBMgr_Skip_RGB", false, "BBMgr_Skip_RGB: dtor\n"},
    {0x96, "Brevisk Navigation large blocks", "..\\BBMgr_Brevisk_Nav_Skip", false, "BBMgr_Brevisk_Nav_Skip: dtor\n"},
    {0x17, "Ostrell Navigation Skip", "..\\BBMgr_Ostrell_Nav_Skip", false, "BBMgr_Ostrell_Nav_Skip: dtor\n"},
    {0x62, "Skip Bad Blocks for MLC", "..\\BBMgr_Skip_MLC", false, "BBMgr_Skip_MLC: dtor\n"},
    {0x8a, "Skip bad blocks MLC2", "..\\BBMgr_Skip_MLC2", false, "BBMgr_Skip_MLC2: dtor\n"},
    {0xb0, "Skip bad blocks MLC4", "..\\BBMgr_Skip_MLC4", false, "BBMgr_Skip_MLC4: dtor\n"},
    {0xba, "Skip bad blocks MLC5", "..\\BBMgr_Skip_MLC5", false, "BBMgr_Skip_MLC5: dtor\n"},
    {0x8b, "Skip bad blocks MLC3", "..\\BBMgr_Skip_MLC3", false, "BBMgr_Skip_MLC3: dtor\n"},
    {0x155, "Skip End Free Pages", "..\\BBMgr_Skip_EndFreePages", true, "BBMgr_SkipEndFreePages: dtor\n"},
    {0xfe, "Skip with Check image ECC", "..\\BBMgr_Skip_with_Check_image_ECC", true,
     "BBMgr_Skip_with_Check_image_ECC: dtor\n"},
    {0xe4, "SKIP OMAP4QZ4300", "..\\BBMgr_SKIP_OMAP4QZ4300", true, "BBMgr_SKIP_OMAP4QZ4300: dtor\n"},
    {0x6b, "Skip Bad Blocks within PrivateArea", "..\\BBMgr_Skip_PrivateArea", false, "BBMgr_Skip_PRA: dtor\n"},
    {0xf2, "Skip With ReedSolomonECC", "..\\BBMgr_Skip_With_ReedSolomonECC", true, "BBMgr_MTK6516: dtor\n"},
    {0xc0, "Skip With Monahans ECC", "..\\BBMgr_Skip_Monahans_ECC", false, "BBMgr_Skip_Monahans_ECC: dtor\n"},
    {0xfb, "Skip BCH24-EC", "..\\BBMgr_Skip_BCH24EC", true, "BBMgr_Skip_BCH24EC: dtor\n"},
};

}  // namespace

using SkipVariantIdentity = SchemeFixture;

TEST_F(SkipVariantIdentity, RegistryRowBaseChainAndDestructorTrace) {
    for (const auto& c : kIdentities) {
        SCOPED_TRACE(c.name);
        BadBlockMgr::BBQueryFunc q = nullptr;
        ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(int(c.id), &q));
        void* file = nullptr;
        ASSERT_TRUE(q(BadBlockMgr::BBQ_FILE_NAME, &file));
        EXPECT_STREQ(static_cast<const char*>(file), c.file);

        const SchemeRow& row = *findRow(c.id);
        SchemeHarness& hh = harness(row.geo);
        if (row.setup) row.setup(host, row.geo);
        ASSERT_TRUE(hh.build(c.id)) << host.errors().back().message;
        EXPECT_TRUE(host.logContains(std::string("Bad blocking scheme = ") + c.name));
        EXPECT_EQ(dynamic_cast<BBMgr_Skip*>(hh.scheme()) != nullptr, c.onSkip);
        EXPECT_EQ(hh.scheme()->GetBadBlockMarkOffset(), 0u);

        ose::DebugChannel::instance().clear();
        hh.destroy();
        const std::string t = debugText();
        const auto own = t.find(c.dtor);
        ASSERT_NE(own, std::string::npos) << t;
        EXPECT_LT(own, t.find("BadBlockMgr: dtor\n")) << "the scheme's trace comes before the base's";
        EXPECT_EQ(host.liveAllocations(), 0u) << "host memory returned";
    }
}
