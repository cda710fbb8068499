// The NAND part model behind the ports, driven by raw bus cycles.
#include <cstring>
#include <functional>

#include "BoardBus.h"

namespace boardtest {
namespace {

constexpr u32 kPage = 4096 + 224;

TEST_F(BoardTest, ProgramAndReadBackAPageWithPerSocketRows) {
    build(small());
    const std::array<u32, 4> rows = {1 * 64 + 3, 2 * 64 + 3, 5 * 64 + 3, 9 * 64 + 3};
    const auto data = pattern(kPage, 7);
    bus.program(rows, data);
    const int polls = bus.waitReady(1000);
    EXPECT_GT(polls, 100);  // about 200 us of program time
    EXPECT_LT(polls, 1000);
    EXPECT_EQ(bus.passFlags(), 0);
    for (u32 s = 0; s < 4; ++s) {
        EXPECT_EQ(board->part(s).readPage(rows[s]), data) << s;
        EXPECT_EQ(board->part(s).storedPages(), 1u);
    }
    // Read: 00, address, 30, status polls, 00 resumes the data output.
    bus.cmd(0x00);
    bus.pageAddr(rows);
    bus.cmd(0x30);
    EXPECT_LT(bus.waitReady(10000), 100);
    bus.cmd(0x00);
    *bus.cmpMask = 0xFF00;
    u16 flags = 0;
    for (u8 b : data) {
        *bus.cmpData = b;
        flags = u16(flags | *bus.gang);
    }
    EXPECT_EQ(flags, 0);
    // Random data output moves the column within the loaded page.
    bus.cmd(0x05);
    bus.addr(0x10);
    bus.addr(0x10);  // column 0x1010 = 4112
    bus.cmd(0xE0);
    *bus.cmpData = data[4112];
    EXPECT_EQ(*bus.gang, 0);
    EXPECT_TRUE(board->protocolViolations().empty());
    EXPECT_GT(board->busCycles(), 2u * kPage);
    EXPECT_GE(board->deviceBusyNs(0), 225000u);
}

TEST_F(BoardTest, ProgramIsAndAndEraseDropsTheBlock) {
    build(small());
    auto program = [&](u32 row, std::vector<u8> d) {
        bus.cmd(0x80);
        bus.pageAddr({row, row, row, row});
        bus.writeData(d);
        bus.cmd(0x10);
        return bus.passFlags();
    };
    sim::BoardConfig cfg = small();
    cfg.part.geo.partialPrograms = 2;
    build(cfg);
    EXPECT_EQ(program(130, {0xF0, 0x3C}), 0);
    EXPECT_EQ(program(130, {0x0F, 0xFF, 0x00}), 0);  // a second partial program
    const auto p = board->part(1).readPage(130);
    EXPECT_EQ(p[0], 0x00);
    EXPECT_EQ(p[1], 0x3C);
    EXPECT_EQ(p[2], 0x00);
    EXPECT_EQ(p[3], 0xFF);
    EXPECT_TRUE(board->protocolViolations().empty());

    bus.cmd(0x60);
    bus.rowAddr({128, 130, 2 * 64 + 63, 128});  // any page of block 2
    bus.cmd(0xD0);
    const int polls = bus.waitReady(100000);
    EXPECT_GT(polls, 500);  // about 0.7 ms
    EXPECT_LT(polls, 100000);
    EXPECT_EQ(bus.passFlags(), 0);
    for (u32 s = 0; s < 4; ++s) {
        EXPECT_EQ(board->part(s).storedPages(), 0u);
        EXPECT_EQ(board->part(s).eraseCount(2), 1u);
        EXPECT_EQ(board->part(s).programCount(130), 0u);
    }
}

TEST_F(BoardTest, InjectedFaultsShowInTheStatus) {
    struct Case {
        const char* name;
        std::function<void(sim::Board&)> inject;
        std::function<void(Bus&)> op;
        u16 flags;
    };
    auto program = [](Bus& b) {
        b.cmd(0x80);
        b.pageAddr({64, 64, 64, 64});
        b.writeData({0x00});
        b.cmd(0x10);
    };
    auto erase = [](Bus& b) {
        b.cmd(0x60);
        b.rowAddr({64, 64, 64, 64});
        b.cmd(0xD0);
    };
    const Case cases[] = {
        {"program fail page", [](sim::Board& b) { b.part(1).failProgramPage(64); }, program, 0x2},
        {"program fail block", [](sim::Board& b) { b.part(3).failProgramBlock(1); }, program, 0x8},
        {"erase fail", [](sim::Board& b) { b.part(0).failEraseBlock(1); }, erase, 0x1},
        {"bad after one erase",
         [](sim::Board& b) {
             b.part(2).goBadAfterErases(1, 1);
             b.part(2).writePage(64, {0});
             b.part(2).command(0x60);  // the first erase, straight to the part
             for (u8 a : {64, 0, 0}) b.part(2).address(a);
             b.part(2).command(0xD0);
         },
         erase, 0x4},
        {"write protect", [](sim::Board& b) { b.part(1).setWriteProtect(true); }, program, 0x2},
        {"stuck busy", [](sim::Board& b) { b.part(0).setStuckBusy(true); }, program, 0xF},
    };
    for (const Case& c : cases) {
        build(small());
        c.inject(*board);
        ose::VirtualClock::instance().advanceNs(10000000);
        c.op(bus);
        EXPECT_EQ(bus.passFlags(100000), c.flags) << c.name;
    }
    // The failed program left its page erased.
    build(small());
    board->part(1).failProgramPage(64);
    program(bus);
    bus.passFlags();
    EXPECT_EQ(board->part(1).storedPages(), 0u);
    EXPECT_EQ(board->part(0).storedPages(), 1u);
}

TEST_F(BoardTest, FactoryBadBlocksAreMarkedInSpareByteZeroOfPageZero) {
    for (bool survives : {true, false}) {
        sim::BoardConfig cfg = small();
        cfg.badBlocks[1] = {5, 9};
        cfg.randomBadBlocks = 3;
        cfg.seed = 42;
        cfg.part.markSurvivesErase = survives;
        build(cfg);
        auto& p1 = board->part(1);
        ASSERT_EQ(p1.factoryBadBlocks().size(), 5u);
        EXPECT_EQ(board->part(0).factoryBadBlocks().size(), 3u);
        EXPECT_NE(board->part(0).factoryBadBlocks(), board->part(2).factoryBadBlocks());
        for (u32 b : p1.factoryBadBlocks()) {
            EXPECT_NE(b, 0u);
            EXPECT_EQ(p1.readPage(b * 64)[4096], 0x00);
            EXPECT_EQ(p1.readPage(b * 64)[4095], 0xFF);
            EXPECT_EQ(p1.readPage(b * 64 + 1)[4096], 0xFF);
        }
        // The scan's read: spare byte 0 of page 0, compared with the good value.
        bus.readPage({5 * 64, 5 * 64, 5 * 64, 5 * 64}, 4096);
        *bus.cmpMask = 0xFF00;
        *bus.cmpData = 0x00;
        const u16 good = *bus.gang;  // sockets without a mark differ from 0x00
        EXPECT_EQ(good & 0x2, 0);
        bus.cmd(0x60);
        bus.rowAddr({5 * 64, 5 * 64, 5 * 64, 5 * 64});
        bus.cmd(0xD0);
        bus.waitReady(100000);
        EXPECT_EQ(p1.readPage(5 * 64)[4096], survives ? 0x00 : 0xFF) << survives;
    }
}

TEST_F(BoardTest, OtpModeProgramsBlockZeroPagesAndTheLockEndsIt) {
    build(small());
    const auto data = pattern(64, 3);
    auto programOtp = [&](u32 page, const std::vector<u8>& d, u8 cmd = 0x80) {
        bus.cmd(cmd);
        bus.pageAddr({page, page, page, page});
        bus.writeData(d);
        bus.cmd(0x10);
        return bus.passFlags();
    };
    bus.setFeatureAll(0x90, 0x01);
    EXPECT_TRUE(board->part(0).otpMode());
    EXPECT_EQ(programOtp(2, data), 0);
    EXPECT_EQ(board->part(3).readOtpPage(2)[63], data[63]);
    EXPECT_EQ(board->part(3).storedPages(), 0u);  // the main array is untouched
    bus.readPage({2, 2, 2, 2});
    *bus.cmpMask = 0xFF00;
    *bus.cmpData = data[0];
    EXPECT_EQ(*bus.gang, 0);
    // Lock: page 1 programmed with one data byte 0x00.
    EXPECT_EQ(programOtp(1, {0x00}), 0);
    EXPECT_TRUE(board->part(0).otpLocked());
    EXPECT_EQ(programOtp(3, data), 0xF);  // refused with FAIL
    EXPECT_EQ(board->part(0).readOtpPage(3)[0], 0xFF);
    bus.setFeatureAll(0x90, 0x00);
    EXPECT_FALSE(board->part(0).otpMode());

    // Legacy commands and a part that came locked.
    sim::BoardConfig cfg = small();
    build(cfg);
    board->part(2).lockOtp();
    EXPECT_EQ(programOtp(4, data, 0xA0), 0x4);
    EXPECT_EQ(board->part(0).readOtpPage(4)[1], data[1]);
    bus.cmd(0xAF);
    bus.pageAddr({4, 4, 4, 4}, 1);
    bus.cmd(0x30);
    bus.waitReady();
    bus.cmd(0x00);
    *bus.cmpMask = 0xFF00;
    *bus.cmpData = data[1];
    EXPECT_EQ(*bus.gang, 0x4);
    bus.cmd(0xA5);
    bus.pageAddr({1, 1, 1, 1});
    bus.cmd(0x10);
    EXPECT_EQ(bus.passFlags(), 0x4);  // already locked
    EXPECT_TRUE(board->part(0).otpLocked());
    EXPECT_TRUE(board->protocolViolations().empty());
}

TEST_F(BoardTest, FeaturesTakePerSocketParametersAndReadBack) {
    // On-die ECC on for sockets 0 and 2 in the same cycles, then read back.
    bus.setFeature(0x90, {{{0x08, 0x00, 0x08, 0x00}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}});
    ose::VirtualClock::instance().advanceUs(1);
    bus.cmd(0xEE);
    bus.addr(0x90);
    ose::VirtualClock::instance().advanceUs(1);
    (void)(*bus.gang).get();
    EXPECT_EQ(*bus.readBack[0], 0x08);
    EXPECT_EQ(*bus.readBack[1], 0x00);
    EXPECT_EQ(*bus.readBack[2], 0x08);
    EXPECT_TRUE(board->part(2).eccEnabled());
    EXPECT_FALSE(board->part(3).eccEnabled());
    EXPECT_TRUE(board->protocolViolations().empty());
}

TEST_F(BoardTest, OnDieEccCorrectsInjectedFlipsAndWritesItsParity) {
    build(small());
    const auto data = pattern(4096);  // every 512-byte sector holds bytes 0..255 twice
    auto program = [&](u32 row) {
        bus.cmd(0x80);
        bus.pageAddr({row, row, row, row});
        bus.writeData(data);
        bus.cmd(0x10);
        EXPECT_EQ(bus.passFlags(), 0);
    };
    bus.setFeatureAll(0x90, 0x08);
    program(64);
    // Parity: CRC-32 of the sector, then its complement, in the last 8 bytes of
    // each 28-byte spare share (reference value from zlib).
    const auto stored = board->part(0).readPage(64);
    const u8 parity[8] = {0x1C, 0x61, 0x35, 0x76, 0xE3, 0x9E, 0xCA, 0x89};
    for (u32 k = 0; k < 8; ++k)
        for (u32 i = 0; i < 8; ++i) EXPECT_EQ(stored[4096 + k * 28 + 20 + i], parity[i]) << k;
    EXPECT_EQ(stored[4096], 0xFF);  // the bad-block mark byte stays the user's
    EXPECT_EQ(sim::nandCrc32(reinterpret_cast<const u8*>("123456789"), 9), 0xCBF43926u);

    // Four flips in sector 0 on socket 1 (one in its spare share), five in sector 2 on socket 3.
    board->part(1).flipBits(64, {3, 8 * 100 + 7, 8 * 511, 8 * (4096 + 5)});
    board->part(3).flipBits(64, {8 * 1024, 8 * 1025, 8 * 1026, 8 * 1027, 8 * 1028 + 1});
    auto compare = [&](u16 mask) {
        bus.readPage({64, 64, 64, 64});
        *bus.cmpMask = 0xFF00;
        u16 f = 0;
        for (u8 b : data) {
            *bus.cmpData = b;
            f = u16(f | *bus.gang);
        }
        EXPECT_EQ(f, mask);
    };
    compare(0x8);                           // socket 1 corrected, socket 3 beyond the code
    EXPECT_EQ(bus.passFlags() & 0x8, 0x8);  // FAIL after an uncorrectable read
    // With ECC off the flips reach the bus: exactly the injected bits.
    bus.setFeatureAll(0x90, 0x00);
    bus.readPage({64, 64, 64, 64});
    *bus.cmpMask = 0xFF00;
    *bus.cmpData = data[0];
    EXPECT_EQ(*bus.gang, 0x2);
    EXPECT_EQ(*bus.readBack[1], data[0] ^ 0x08);
    EXPECT_TRUE(board->protocolViolations().empty());
}

TEST_F(BoardTest, UniqueIdComesInCopiesWithTheirComplement) {
    bus.cmd(0xED);
    bus.addr(0x00);
    ose::VirtualClock::instance().advanceUs(100);
    std::array<std::array<u8, 32>, 4> copy{};
    for (u32 i = 0; i < 32; ++i) {
        (void)(*bus.gang).get();
        for (u32 s = 0; s < 4; ++s) copy[s][i] = u8(*bus.readBack[s]);
    }
    for (u32 s = 0; s < 4; ++s) {
        for (u32 i = 0; i < 16; ++i) EXPECT_EQ(copy[s][i] ^ copy[s][i + 16], 0xFF);
        EXPECT_EQ(0, std::memcmp(copy[s].data(), board->part(s).uniqueId().data(), 16));
    }
    EXPECT_NE(copy[0], copy[1]);
}

TEST_F(BoardTest, ProtocolViolationsAreReported) {
    struct Case {
        const char* name;
        std::function<void(sim::Board&, Bus&)> run;
        const char* text;
    };
    const Case cases[] = {
        {"second program",
         [](sim::Board&, Bus& b) {
             for (int i = 0; i < 2; ++i) {
                 b.cmd(0x80);
                 b.pageAddr({65, 65, 65, 65});
                 b.writeData({0x12});
                 b.cmd(0x10);
                 b.waitReady();
             }
         },
         "block 1 page 1 programmed again without erase"},
        {"row out of range",
         [](sim::Board&, Bus& b) {
             b.cmd(0x00);
             b.pageAddr({64 * 64, 64 * 64, 64 * 64, 64 * 64});
         },
         "row 0x1000 out of range"},
        {"column out of range",
         [](sim::Board&, Bus& b) {
             b.cmd(0x80);
             b.pageAddr({0, 0, 0, 0}, 4320);
         },
         "column 4320 out of range"},
        {"data with no command", [](sim::Board&, Bus& b) { *b.gang = 0x55; }, "data cycle 0x55 with no command"},
        {"powered off",
         [](sim::Board& bd, Bus& b) {
             bd.setPower(false);
             b.cmd(0x90);
         },
         "command 0x90 while powered off"},
        {"read while busy",
         [](sim::Board&, Bus& b) {
             b.cmd(0x00);
             b.pageAddr({0, 0, 0, 0});
             b.cmd(0x30);
             (void)(*b.gang).get();
         },
         "data output while busy"},
    };
    for (const Case& c : cases) {
        build(small());
        c.run(*board, bus);
        const auto v = board->protocolViolations();
        ASSERT_EQ(v.size(), 4u) << c.name;
        EXPECT_EQ(v[2], std::string("socket 2: ") + c.text) << c.name;
    }
}

TEST_F(BoardTest, ABusyPartTakesOnlyStatusAndReset) {
    const std::vector<u8> data = {0x12, 0x34};
    struct Busy {
        const char* name;
        std::function<void(Bus&)> start;
    };
    const Busy starts[] = {
        {"program",
         [&](Bus& b) {
             b.cmd(0x80);
             b.pageAddr({70, 70, 70, 70});
             b.writeData(data);
             b.cmd(0x10);
         }},
        {"erase",
         [](Bus& b) {
             b.cmd(0x60);
             b.rowAddr({128, 128, 128, 128});
             b.cmd(0xD0);
         }},
        {"read",
         [](Bus& b) {
             b.cmd(0x00);
             b.pageAddr({70, 70, 70, 70});
             b.cmd(0x30);
         }},
        {"set features", [](Bus& b) { b.setFeature(0x90, {}); }},
        {"reset", [](Bus& b) { b.cmd(0xFF); }},
    };
    struct Intruder {
        std::function<void(Bus&)> run;
        const char* text;
    };
    const Intruder intruders[] = {
        {[](Bus& b) { b.cmd(0x80); }, "command 0x80 while busy"},
        {[](Bus& b) { b.cmd(0x00); }, "command 0x00 while busy"},
        {[](Bus& b) { b.cmd(0x90); }, "command 0x90 while busy"},
        {[](Bus& b) { b.addr(0x05); }, "address cycle 0x05 while busy"},
        {[](Bus& b) { *b.gang = 0x5A; }, "data cycle 0x5A while busy"},
    };
    for (const Busy& s : starts) {
        for (const Intruder& in : intruders) {
            SCOPED_TRACE(std::string(s.name) + " / " + in.text);
            build(small());
            s.start(bus);
            in.run(bus);
            const auto v = board->protocolViolations();
            ASSERT_EQ(v.size(), 4u);
            EXPECT_EQ(v[1], std::string("socket 1: ") + in.text);
            // Status still answers; the part finishes what it started.
            EXPECT_EQ(bus.passFlags(), 0);
            EXPECT_EQ(board->protocolViolations().size(), 4u);
        }
    }
    // The ignored command started nothing: the page is programmed once, as written.
    build(small());
    starts[0].start(bus);
    bus.cmd(0x80);
    bus.pageAddr({71, 71, 71, 71});
    bus.writeData({0x00});
    bus.cmd(0x10);
    EXPECT_EQ(bus.passFlags(), 0);
    EXPECT_EQ(board->part(0).programCount(70), 1u);
    EXPECT_EQ(board->part(0).readPage(70)[0], 0x12);
    EXPECT_EQ(board->part(0).programCount(71), 0u);
    // Reset is taken while busy, and so is the status command: nothing reported.
    build(small());
    starts[1].start(bus);
    bus.cmd(0x70);
    bus.cmd(0xFF);
    EXPECT_GT(bus.waitReady(), 0);
    EXPECT_TRUE(board->protocolViolations().empty());
}

TEST_F(BoardTest, ReadsPastThePageEndAreCountedNotReported) {
    build(small());
    const sim::NandGeometry& g = board->part(0).geometry();
    const u32 last = g.mainBytes + g.spareBytes - 1;
    bus.cmd(0x00);
    bus.pageAddr({0, 0, 0, 0}, last);
    bus.cmd(0x30);
    bus.waitReady();
    bus.cmd(0x00);  // back to data output after the status read
    *bus.cmpData = 0xFF;
    (void)(*bus.gang).get();  // the last column
    (void)(*bus.gang).get();  // one past it: a dummy read
    EXPECT_TRUE(board->protocolViolations().empty());
    for (int s = 0; s < 4; ++s) EXPECT_EQ(board->part(s).readsBeyondPageEnd(), 1u) << s;
}

// n read cycles on the gang port: what each socket drove.
std::array<std::vector<u8>, 4> readCycles(Bus& bus, u32 n) {
    std::array<std::vector<u8>, 4> got;
    for (u32 i = 0; i < n; ++i) {
        (void)(*bus.gang).get();
        for (u32 s = 0; s < 4; ++s) got[s].push_back(u8(*bus.readBack[s]));
    }
    return got;
}

TEST_F(BoardTest, IdentifyReadsZerosPastTheIdAndAtOtherAddresses) {
    board->part(1).setId({0x2C, 0xDA});
    board->part(3).setId({0x98, 0xD3, 0x91, 0x26, 0x76, 0x56, 0x01});
    bus.cmd(0x90);
    bus.addr(0x00);
    const auto got = readCycles(bus, 9);
    using V = std::vector<u8>;
    EXPECT_EQ(got[0], (V{0x2C, 0xA3, 0x90, 0x26, 0x64, 0, 0, 0, 0}));
    EXPECT_EQ(got[1], (V{0x2C, 0xDA, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(got[3], (V{0x98, 0xD3, 0x91, 0x26, 0x76, 0x56, 0x01, 0, 0}));
    // Another identify address, then the ID again from its first byte.
    bus.cmd(0x90);
    bus.addr(0x20);
    for (const auto& g : readCycles(bus, 6)) EXPECT_EQ(g, V(6, 0));
    bus.cmd(0x90);
    bus.addr(0x00);
    EXPECT_EQ(readCycles(bus, 2)[2], (V{0x2C, 0xA3}));
    EXPECT_TRUE(board->protocolViolations().empty());
}

TEST_F(BoardTest, FlipsShowOnTheReadAfterAnUnflippedOneAndGoWhenCleared) {
    build(small());
    const auto data = pattern(kPage, 3);
    bus.program({65, 65, 65, 65}, data);
    ASSERT_EQ(bus.passFlags(), 0);
    auto read = [&](u32 row, u32 n) {
        bus.readPage({row, row, row, row});
        return readCycles(bus, n);
    };
    const std::vector<u8> head(data.begin(), data.begin() + 16), erased(16, 0xFF);
    for (const auto& g : read(65, 16)) EXPECT_EQ(g, head);
    board->part(1).flipBits(65, {8 * 10 + 1, 8 * 15 + 7});
    board->part(2).flipBits(66, {0});            // an erased page
    board->part(0).flipBits(u32(1) << 30, {0});  // a row the part does not have
    auto flipped = head;
    flipped[10] ^= 0x02;
    flipped[15] ^= 0x80;
    auto got = read(65, 16);
    EXPECT_EQ(got[0], head);
    EXPECT_EQ(got[1], flipped);
    EXPECT_EQ(got[2], head);
    auto flippedErased = erased;
    flippedErased[0] = 0xFE;
    got = read(66, 16);
    EXPECT_EQ(got[1], erased);
    EXPECT_EQ(got[2], flippedErased);
    // The stored page held for output, the flips on the next read of it, none once cleared.
    for (const auto& g : read(64, 16)) EXPECT_EQ(g, erased);
    EXPECT_EQ(read(65, 16)[1], flipped);
    for (u32 s = 0; s < 4; ++s) board->part(s).clearFlips();
    for (const auto& g : read(65, 16)) EXPECT_EQ(g, head);
    for (const auto& g : read(66, 16)) EXPECT_EQ(g, erased);
    EXPECT_EQ(board->part(1).readPage(65), data);  // flips change only what is read
    EXPECT_TRUE(board->protocolViolations().empty());
}

TEST_F(BoardTest, AddressCyclesWhileBusyAreNotTaken) {
    build(small());
    const u32 row = 0x0A41;  // row cycles 41 0A 00
    const auto data = pattern(kPage, 9);
    bus.program({row, row, row, row}, data);
    ASSERT_EQ(bus.passFlags(), 0);
    // Socket 1 busy after the first row cycle of a page address, then its two
    // row cycles again, alone.
    bus.cmd(0x00);
    bus.addr(0x00);
    bus.addr(0x00);
    bus.addr(0x41);
    board->part(1).setStuckBusy(true);
    bus.addr(0x0A);
    bus.addr(0x00);
    board->part(1).setStuckBusy(false);
    auto v = board->protocolViolations();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], "socket 1: address cycle 0x0A while busy");
    EXPECT_EQ(v[1], "socket 1: address cycle 0x00 while busy");
    *bus.ctrl = 0xD;  // chip enable low on socket 1 only
    bus.addr(0x0A);
    bus.addr(0x00);
    *bus.ctrl = 0;
    bus.cmd(0x30);
    bus.waitReady();
    bus.cmd(0x00);
    const std::vector<u8> head(data.begin(), data.begin() + 8);
    for (const auto& g : readCycles(bus, 8)) EXPECT_EQ(g, head);
    // Identify's address while busy: socket 2 drives nothing until it takes one.
    bus.cmd(0x90);
    board->part(2).setStuckBusy(true);
    bus.addr(0x00);
    board->part(2).setStuckBusy(false);
    auto got = readCycles(bus, 1);
    EXPECT_EQ(got[0][0], 0x2C);
    EXPECT_EQ(got[2][0], 0xFF);
    *bus.ctrl = 0xB;  // socket 2 only
    bus.addr(0x00);
    *bus.ctrl = 0;
    got = readCycles(bus, 1);
    EXPECT_EQ(got[2][0], 0x2C);
    EXPECT_EQ(got[0][0], 0xA3);
    v = board->protocolViolations();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[2], "socket 2: address cycle 0x00 while busy");
}

TEST_F(BoardTest, APartWithoutReadConfirmReadsAfterTheAddress) {
    sim::BoardConfig cfg = small();
    cfg.part.geo.readConfirm = false;
    build(cfg);
    const auto data = pattern(kPage, 5);
    bus.program({7, 7, 7, 7}, data);
    ASSERT_EQ(bus.passFlags(), 0);
    const u64 busy = board->deviceBusyNs(0);
    bus.cmd(0x00);
    bus.pageAddr({7, 7, 7, 7}, 100);
    EXPECT_GT(bus.waitReady(), 10);  // the read time
    EXPECT_EQ(board->deviceBusyNs(0) - busy, sim::NandTiming().readNs);
    bus.cmd(0x00);
    const std::vector<u8> at100(data.begin() + 100, data.begin() + 108);
    for (const auto& g : readCycles(bus, 8)) EXPECT_EQ(g, at100);
    EXPECT_TRUE(board->protocolViolations().empty());
}

TEST_F(BoardTest, PowerOffTakesNoCycleAndPowerOnReadsAgain) {
    build(small());
    board->setPower(false);
    bus.cmd(0x70);
    bus.cmd(0x00);
    bus.addr(0x00);
    auto v = board->protocolViolations();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0], "socket 0: command 0x70 while powered off");
    EXPECT_EQ(v[1], "socket 0: command 0x00 while powered off");
    EXPECT_EQ(v[2], "socket 0: address cycle while powered off");
    board->setPower(true);
    bus.readPage({1, 1, 1, 1});
    for (const auto& g : readCycles(bus, 4)) EXPECT_EQ(g, std::vector<u8>(4, 0xFF));
    EXPECT_EQ(board->protocolViolations().size(), 12u);
}

TEST_F(BoardTest, ARereadAfterAnAddressOutOfRangeIsRefused) {
    struct Case {
        const char* name;
        u8 feature;  // P1 of feature 0x90: 0x01 OTP mode
        u32 row;
        const char* text;
    };
    const Case cases[] = {
        {"array", 0x00, 0xFFFFFF, "socket 2: row 0xFFFFFF out of range"},
        {"OTP", 0x01, 40, "socket 2: OTP row 0x28 out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(small());
        bus.setFeatureAll(0x90, c.feature);
        bus.readPage({3, 3, 3, 3});  // a page loaded for output
        bus.cmd(0x00);
        bus.pageAddr({c.row, c.row, c.row, c.row});
        bus.cmd(0x30);
        bus.cmd(0x00);
        bus.cmd(0x30);  // 00 30 without an address: no page address to read again
        auto v = board->protocolViolations();
        ASSERT_EQ(v.size(), 8u);
        EXPECT_EQ(v[4], c.text);
        EXPECT_EQ(v[5], "socket 2: confirm 0x30 without a read address");
        // A read with a good address works as before.
        bus.readPage({3, 3, 3, 3});
        for (const auto& g : readCycles(bus, 4)) EXPECT_EQ(g, std::vector<u8>(4, 0xFF));
        EXPECT_EQ(board->protocolViolations().size(), 8u);
    }
}

TEST_F(BoardTest, AFullSizePartSetStoresOnlyWrittenPages) {
    sim::BoardConfig cfg;  // 4 sockets of 4096 blocks x 64 pages x 4320 bytes
    cfg.randomBadBlocks = 20;
    build(cfg);
    auto& p = board->part(0);
    EXPECT_EQ(p.geometry().rows(), 4096u * 64);
    EXPECT_EQ(p.storedPages(), 20u);  // one mark page per bad block
    const u32 last = 4095 * 64 + 63;
    bus.cmd(0x80);
    bus.pageAddr({last - 1, last - 1, last - 1, last - 1});
    bus.writeData({0xFF, 0xFF});  // all ones: still erased
    bus.cmd(0x10);
    bus.waitReady();
    EXPECT_EQ(p.storedPages(), 20u);
    bus.cmd(0x80);
    bus.pageAddr({last, last, last, last});
    bus.writeData({0xA5});
    bus.cmd(0x10);
    EXPECT_EQ(bus.passFlags(), 0);
    EXPECT_EQ(p.storedPages(), 21u);
    EXPECT_EQ(p.storedBytes(), 21u * kPage);
    EXPECT_EQ(p.readPage(last)[0], 0xA5);
    EXPECT_EQ(p.page(last - 1), nullptr);
}

// The sockets of a board share equal pages; a part's own change leaves the
// others' contents, and a read in progress, as they were.
TEST_F(BoardTest, EqualPagesAreStoredOnceForEverySocket) {
    build(small());
    const sim::PageStore& store = board->part(0).pageStore();
    for (u32 s = 1; s < 4; ++s) EXPECT_EQ(&board->part(s).pageStore(), &store);
    const size_t before = store.distinctPages();
    const std::array<u32, 4> rows = {1 * 64 + 3, 2 * 64 + 3, 5 * 64 + 3, 9 * 64 + 3};
    const auto data = pattern(kPage, 11);
    bus.program(rows, data);
    bus.waitReady();
    EXPECT_EQ(store.distinctPages(), before + 1);

    // A read of socket 0's page, then socket 0's page replaced mid-read.
    bus.cmd(0x00);
    bus.pageAddr(rows);
    bus.cmd(0x30);
    bus.waitReady();
    bus.cmd(0x00);
    *bus.cmpMask = 0xFF00;
    u16 flags = 0;
    for (size_t i = 0; i < 100; ++i) {
        *bus.cmpData = data[i];
        flags = u16(flags | *bus.gang);
    }
    const auto other = pattern(kPage, 12);
    board->part(0).writePage(rows[0], other);
    for (size_t i = 100; i < data.size(); ++i) {
        *bus.cmpData = data[i];
        flags = u16(flags | *bus.gang);
    }
    EXPECT_EQ(flags, 0);  // the read goes on with what the part had loaded
    EXPECT_EQ(board->part(0).readPage(rows[0]), other);
    for (u32 s = 1; s < 4; ++s) EXPECT_EQ(board->part(s).readPage(rows[s]), data) << s;
    EXPECT_EQ(store.distinctPages(), before + 2);

    // Erasing every socket's block frees both.
    bus.cmd(0x60);
    bus.rowAddr({rows[0], rows[1], rows[2], rows[3]});
    bus.cmd(0xD0);
    bus.waitReady();
    EXPECT_EQ(store.distinctPages(), before);
    EXPECT_TRUE(board->protocolViolations().empty());
}

// Stored pages keep their bytes while held: freed slots are used again, and
// pages held past their store's end stay readable (the sanitizers check the
// memory).
TEST(PageStoreTest, PagesKeepTheirBytesWhileHeld) {
    constexpr u32 kBytes = 4320, kPages = 1200;  // slabs of every size
    auto contentsOf = [](u32 k) {
        std::vector<u8> c(kBytes);
        for (u32 i = 0; i < kBytes; ++i) c[i] = u8(i + k);
        c[0] = u8(k >> 8);
        c[1] = u8(k);  // distinct for every k
        return c;
    };
    auto store = std::make_unique<sim::PageStore>(kBytes);
    std::vector<u32> of(kPages);
    std::vector<sim::PageStore::Ref> held;
    for (u32 k = 0; k < kPages; ++k) held.push_back(store->intern(contentsOf(of[k] = k).data()));
    EXPECT_EQ(store->distinctPages(), kPages);
    for (u32 k = 0; k < kPages; k += 2) held[k].reset();
    EXPECT_EQ(store->distinctPages(), kPages / 2);
    // New contents in the freed slots, and a page equal to one held.
    for (u32 k = 0; k < kPages; k += 2) held[k] = store->intern(contentsOf(of[k] = kPages + k).data());
    held.push_back(store->intern(contentsOf(of.emplace_back(1)).data()));
    EXPECT_EQ(store->distinctPages(), kPages);
    EXPECT_EQ(held.back().data(), held[1].data());
    store.reset();  // the pages still held outlive their store
    for (u32 k = 0; k < held.size(); ++k)
        ASSERT_EQ(std::memcmp(held[k].data(), contentsOf(of[k]).data(), kBytes), 0) << k;
    held.clear();
}

TEST_F(BoardTest, SixteenBitPartsTakeWordsAndColumnsInWords) {
    sim::BoardConfig cfg = small();
    cfg.part.geo.busWidth = 16;
    cfg.part.geo.mainBytes = 2048;
    cfg.part.geo.spareBytes = 64;
    cfg.part.id = {0x2C, 0xB1};
    build(cfg);
    bus.cmd(0x80);
    bus.pageAddr({3, 3, 3, 3}, 1);  // column 1 = bytes 2-3
    *bus.gang = 0x1234;
    *bus.gang = 0xABCD;
    bus.cmd(0x10);
    EXPECT_EQ(bus.passFlags(), 0);
    const auto page = board->part(0).readPage(3);
    EXPECT_EQ(page[2], 0x34);  // low byte first
    EXPECT_EQ(page[3], 0x12);
    EXPECT_EQ(page[5], 0xAB);
    bus.readPage({3, 3, 3, 3}, 2);
    *bus.cmpMask = 0;
    *bus.cmpData = 0xABCD;
    EXPECT_EQ(*bus.gang, 0);
    bus.cmd(0x90);
    bus.addr(0x00);
    *bus.cmpData = 0x002C;
    EXPECT_EQ(*bus.gang, 0);
    EXPECT_TRUE(board->protocolViolations().empty());
}

// The part's CRC-32 against the bit-at-a-time definition, at every length
// around its eight-byte steps, its 16- and 64-byte folds, and at whole sectors.
TEST(NandCrc32, AgreesWithTheBitwiseCrcAtEveryLength) {
    std::vector<u8> d(4200);
    for (size_t i = 0; i < d.size(); ++i) d[i] = u8(i * 131 + (i >> 3) * 7 + 1);
    auto bitwise = [&](size_t n) {
        u32 c = 0xFFFFFFFFu;
        for (size_t i = 0; i < n; ++i) {
            c ^= d[i];
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return ~c;
    };
    for (size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 79, 80, 127, 128, 143, 512, 529, 4096, 4111, 4199})
        EXPECT_EQ(sim::nandCrc32(d.data(), n), bitwise(n)) << n;
}

}  // namespace
}  // namespace boardtest
