// The FPGA's ports and registers, driven by raw bus cycles.
#include "BoardBus.h"
#include "SimHost.h"

namespace boardtest {
namespace {

TEST_F(BoardTest, IdOnFourSocketsWithADifferentIdOnOne) {
    board->part(2).setId({0x2C, 0xDA});
    bus.cmd(0x90);
    bus.addr(0x00);
    *bus.cmpMask = 0xFF00;  // x8: the high byte is not compared
    *bus.cmpData = 0x2C;
    EXPECT_EQ(*bus.gang, 0);
    *bus.cmpData = 0xA3;
    EXPECT_EQ(*bus.gang, 0x4);
    EXPECT_EQ(*bus.readBack[0], 0xA3);
    EXPECT_EQ(*bus.readBack[2], 0xDA);
    // Third to fifth bytes of the part.
    for (u16 b : {0x90, 0x26, 0x64}) {
        *bus.cmpData = b;
        EXPECT_EQ(*bus.gang, 0x4);
    }
    // The single-socket port reads the socket of socket-mode bits 8-9.
    *bus.sktMode = u16(*bus.sktMode | 0x0200);
    bus.cmd(0x90);
    bus.addr(0x00);
    EXPECT_EQ(*bus.single, 0x2C);
    EXPECT_EQ(*bus.single, 0xDA);
    EXPECT_TRUE(board->protocolViolations().empty());
}

TEST_F(BoardTest, OnlySocketsActiveWithChipEnableLowTakePart) {
    // Socket 1 inactive in socket-mode control, socket 3 deselected by its chip enable.
    *bus.sktMode = 0xD000;
    *bus.ctrl = 0x8;
    bus.cmd(0x90);
    bus.addr(0x00);
    *bus.cmpMask = 0xFF00;
    *bus.cmpData = 0x00;  // every taking part differs
    EXPECT_EQ(*bus.gang, 0x5);
    EXPECT_EQ(*bus.readBack[1], 0);  // untouched
}

TEST_F(BoardTest, MismatchFlagsFollowTheCompareMaskOrEachSocketsOwnRegister) {
    const std::array<u8, 4> value = {0x5A, 0x5B, 0x7A, 0xDA};
    for (u32 s = 0; s < 4; ++s) board->part(s).writePage(7, std::vector<u8>(8, value[s]));
    struct Case {
        u16 data, mask, flags;
    };
    // Bit 0 differs on socket 1, bit 5 on socket 2, bit 7 on socket 3.
    const Case cases[] = {
        {0x5A, 0xFF00, 0xE}, {0x5A, 0xFF01, 0xC}, {0x5A, 0xFF21, 0x8}, {0x5A, 0xFFA1, 0x0}, {0xA5, 0xFF00, 0xF},
    };
    bus.readPage({7, 7, 7, 7});
    for (const Case& c : cases) {
        *bus.cmpData = c.data;
        *bus.cmpMask = c.mask;
        EXPECT_EQ(*bus.gang, c.flags) << std::hex << c.data << " " << c.mask;
    }
    // NAND interface bit 0x8: each socket against its own data register.
    *bus.cmpMask = 0xFF00;
    for (int n = 0; n < 4; ++n) *bus.data[size_t(n)] = value[size_t(n)];
    *bus.data[2] = 0x00;
    *bus.nandIf = u16(*bus.nandIf | 0x8);
    EXPECT_EQ(*bus.gang, 0x4);
    EXPECT_EQ(*bus.readBack[2], 0x7A);
}

TEST_F(BoardTest, VersionRegisterReadsTheConfiguredFpga) {
    struct Case {
        u16 version;
        u8 revision;
    };
    for (Case c : {Case{0x000C, 0}, Case{0xF110, 6}, Case{0xF116, 2}, Case{0xF117, 1}}) {
        sim::BoardConfig cfg = small();
        cfg.fpgaVersion = c.version;
        cfg.fpgaRevision = c.revision;
        build(cfg);
        hw::Reg<u32> ver(hostRegAddr(12));
        EXPECT_EQ(*ver, (u32(c.revision) << 24) | c.version);
        *ver = 0;  // read-only
        EXPECT_EQ(*ver & 0xFFFF, c.version);
    }
}

TEST_F(BoardTest, DirectDataBusAccessReachesNoPart) {
    hw::Reg<u32> aux(hostRegAddr(8));
    *bus.ctrl |= 0x40u;
    *aux |= 0x40u;
    *bus.gang = 0x1234;  // a data cycle with no command, were it a cycle
    EXPECT_EQ(board->fpga().directBus(), 0x1234);
    EXPECT_EQ(*bus.gang, 0x1234);
    // With the bit cleared in the register of index 8 the ports are back.
    *aux &= ~0x40u;
    bus.cmd(0x90);
    bus.addr(0x00);
    *bus.cmpMask = 0xFF00;
    *bus.cmpData = 0x2C;
    EXPECT_EQ(*bus.gang, 0);
    EXPECT_TRUE(board->protocolViolations().empty());
}

TEST_F(BoardTest, StandardModeTakesChipEnableFromTheHostAndGatesSupplies) {
    sim::Host host;
    board->attachHost(host);  // supplies off: the parts are unpowered
    *bus.nandIf = 0;          // standard pin mode
    bus.cmd(0x90);            // chip enable still high: no part sees it
    EXPECT_TRUE(board->protocolViolations().empty());
    host.PinSet(8, 0, 0, 0);
    bus.cmd(0x90);
    EXPECT_EQ(board->protocolViolations().size(), 4u);  // powered off on every socket
    board->clearProtocolViolations();
    host.VccSet(180, 0);
    host.DevPowerSet(1);
    bus.cmd(0x90);
    bus.addr(0x00);
    *bus.cmpMask = 0xFF00;
    *bus.cmpData = 0x2C;
    EXPECT_EQ(*bus.gang, 0);
    // State-machine ALE and CLE bits work in this mode too.
    *bus.ctrl = 0x20000;
    *bus.gang = 0xFF;
    *bus.ctrl = 0;
    EXPECT_FALSE(board->part(0).ready());
    EXPECT_TRUE(board->protocolViolations().empty());
}

}  // namespace
}  // namespace boardtest
