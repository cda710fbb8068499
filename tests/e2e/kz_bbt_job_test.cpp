// The two-copy table family on this part in whole jobs: "Skip KZ BBT MPF
// BCH8" takes any page shape and lays its partitions out on four sockets with
// their own bad blocks; the members built for 2048-word pages refuse the part.
#include <gtest/gtest.h>

#include <map>

#include "PartitionJob.h"

namespace {

using e2e::Partition;

class KzBbtJob : public e2e::PartitionJob {
protected:
    void kzSettings(u32 scheme, const std::vector<Partition>& parts) {
        settings(scheme, parts);
        host.setValue("Hardware ECC", 0);
        for (u32 n = 1; n <= 16; ++n) host.setValue("QMP Partition " + std::to_string(n) + " Attribute", 0);
    }
};

TEST_F(KzBbtJob, Bch8ProgramsVerifiesAndReadsPageByPage) {
    geometry(4096, 64, 80);
    // Two partitions with a gap of two blocks between the first image and the
    // second partition; every block after the second image is left out.
    const std::vector<Partition> parts = {{0, 9, 8}, {10, 23, 12}};
    bad = {{{2}, {}, {10, 11}, {9, 15, 4095}}};
    kzSettings(0x13A, parts);
    start(patternImage(24));
    EXPECT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());

    EXPECT_EQ(placement(0, parts).at(2), 3u);
    EXPECT_EQ(placement(2, parts).at(10), 12u);
    EXPECT_EQ(placement(3, parts).at(14), 14u);
    EXPECT_EQ(placement(3, parts).at(15), 16u);
    for (u32 s = 0; s < 4; ++s) {
        const std::map<u32, u32> at = placement(s, parts);
        expectPartsAndRead(s, at, [&](u32 l, u32 p) { return imagePage(l, p); });
    }
    finish();
}

TEST_F(KzBbtJob, The2048WordMembersRefuseThisPart) {
    for (u32 id : {0xE3u, 0xF4u, 0x110u, 0x12Fu, 0x135u}) {
        SCOPED_TRACE(id);
        geometry(4096, 64, 80);
        kzSettings(id, {{0, 9, 8}});
        image = patternImage(10);
        useBoard(std::make_unique<sim::Board>(cfg));
        host.setImage(image);
        host.setJobInfo(18, std::to_string(image.size()));
        board->attachHost(host);
        module = std::make_unique<testkit::ModuleDriver>();
        alg = module->handshake(&host);
        ASSERT_NE(alg, nullptr);
        EXPECT_FALSE(host.callVoid([&] { alg->Initialize(); }));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, "Not supported NAND GEOMETRY ");
        EXPECT_TRUE(module->destroy());
        module.reset();
        alg = nullptr;
    }
}

}  // namespace
