// The page state machine through the bus object: pages programmed and
// compared from both page-RAM halves, compare results, bit-error counts and
// records, timeouts, the Velocitor address, and the self-tests.
#include <algorithm>
#include <cstring>

#include "BusFixture.h"
#include "TestNames.h"

namespace bustest {
namespace {

class StateMachineRoad : public BusTest {
protected:
    void setUp(u16 version, u8 revision, sim::NandGeometry geo = small()) {
        build(version, revision, geo);
        ASSERT_TRUE(init(false));
        pageBytes = geo.pageBytes();
        ASSERT_TRUE(host.callVoid([&] {
            api->SetFPGADefaults();
            NAND_API_PARMS p{geo.pageWords(), 5, geo.busWidth, 0, 1, 0};
            api->SM_InitNandParameters(&p);
            smPins();
            api->SM_Clear();
            api->SM_SetSwitchMask(2, 1);
            statusCompare();
        }));
    }
    // The address record: column 0 (two cycles), then each socket's row.
    static std::array<u32, 5> record(const std::array<u32, 4>& rows) {
        std::array<u32, 5> r{};
        for (int k = 0; k < 3; ++k)
            for (int s = 0; s < 4; ++s) r[size_t(2 + k)] |= ((rows[size_t(s)] >> (8 * k)) & 0xFF) << (8 * s);
        return r;
    }
    static std::array<u32, 4> rowsOf(const std::array<u32, 4>& blocks, u32 page) {
        std::array<u32, 4> r;
        for (int s = 0; s < 4; ++s) r[size_t(s)] = blocks[size_t(s)] * 64 + page;
        return r;
    }
    // Pages 0..n-1 of the blocks, one in flight, alternating halves; returns the
    // results collected (one per page).
    std::vector<u8> run(bool program, const std::array<u32, 4>& blocks, const std::vector<std::vector<u8>>& pages) {
        std::vector<u8> results;
        for (u32 p = 0; p < pages.size(); ++p) {
            const bool h = p & 1;
            api->SM_SetNandAddr(record(rowsOf(blocks, p)).data(), h);
            api->CopyData2BRAM(pages[p].data(), h, pageBytes);
            if (p) results.push_back(program ? api->SM_ProgData_GetResult() : api->SM_VerData_GetResult());
            if (program) api->SM_DataWriteBuff8(pageBytes, h);
            else api->SM_DataCompareBuff8(pageBytes, h, true);
        }
        results.push_back(program ? api->SM_ProgData_GetResult() : api->SM_VerData_GetResult());
        return results;
    }
    u32 pageBytes = 0;
};

struct HalfCase {
    u16 version;
    u8 revision;
    u32 mainBytes, spareBytes;
};

class BothHalves : public StateMachineRoad, public ::testing::WithParamInterface<HalfCase> {};

TEST_P(BothHalves, PagesProgramAndCompareOnEachSocketsOwnBlocks) {
    const HalfCase& c = GetParam();
    sim::NandGeometry g = small();
    g.mainBytes = c.mainBytes;
    g.spareBytes = c.spareBytes;
    setUp(c.version, c.revision, g);
    const std::array<u32, 4> blocks = {2, 9, 33, 63};
    std::vector<std::vector<u8>> pages;
    for (u32 p = 0; p < 4; ++p) pages.push_back(pattern(pageBytes, 10 + p));
    EXPECT_EQ(run(true, blocks, pages), std::vector<u8>(4, 0));
    for (u32 s = 0; s < 4; ++s) {
        EXPECT_EQ(board->part(s).storedPages(), 4u) << s;
        for (u32 p = 0; p < 4; ++p) EXPECT_EQ(board->part(s).readPage(blocks[s] * 64 + p), pages[p]) << s << " " << p;
    }
    EXPECT_EQ(run(false, blocks, pages), std::vector<u8>(4, 0));
    // The same pages against other blocks: every socket fails every page.
    EXPECT_EQ(run(false, {3, 10, 34, 62}, pages), std::vector<u8>(4, 0xF));
    EXPECT_EQ(sm().operations(), 12u);
    for (auto& v : board->protocolViolations()) ADD_FAILURE() << v;
}

INSTANTIATE_TEST_SUITE_P(Fpgas, BothHalves,
                         ::testing::Values(HalfCase{0xF116, 6, 4096, 224},   // second page RAM
                                           HalfCase{0xF110, 3, 2048, 64},    // second half inside the first
                                           HalfCase{0xF117, 1, 4096, 224}),  // Velocitor page RAM
                         [](const auto& i) { return testnames::fpga(i.param.version, i.param.revision); });

TEST_F(StateMachineRoad, CompareWithInjectedErrorsGivesResultCountsAndRecords) {
    setUp(0xF116, 6);
    const u32 row = 64 * 5 + 3;
    const std::vector<u8> page = pattern(pageBytes, 4);
    for (u32 s = 0; s < 4; ++s) board->part(s).writePage(row, page);
    // Socket 0: one bit at bytes 10 and 4116, two at 600; socket 2: one at 600, three at 2000.
    board->part(0).flipBits(row, {10 * 8, 600 * 8 + 1, 600 * 8 + 6, 4116 * 8 + 2});
    board->part(2).flipBits(row, {600 * 8 + 3, 2000 * 8, 2000 * 8 + 1, 2000 * 8 + 7});
    api->SM_SetNandAddr(record({row, row, row, row}).data(), false);
    api->CopyData2BRAM(page.data(), false, pageBytes);
    api->SM_DataCompareBuff8(pageBytes, false, true);
    const u64 reads = sm().ctrlReads();
    EXPECT_EQ(api->SM_VerData_GetResult(), 0x5);
    // Busy over 00, five address cycles and 30, the read time, then the page's
    // reads; a poll of the busy machine takes 1 us.
    const u64 busyNs = 7 * 50 + sim::NandTiming().readNs + u64(pageBytes) * 50;
    EXPECT_EQ(sm().ctrlReads() - reads, (busyNs + 999) / 1000 + 1);
    EXPECT_EQ(*api->m_ERRB_REG, 4u | (4u << 16));
    const u32 expectRecords[] = {(10u << 16) | 1, (600u << 16) | 0x102, (2000u << 16) | 0x300, (4116u << 16) | 1};
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(api->m_FPGA_ERRB_RECORDS_p[k], expectRecords[k]) << k;
    EXPECT_EQ(api->m_FPGA_ERRB_RECORDS_p[4], 0u);

    // The records spread over the sectors of each structure, active sockets only.
    struct StructCase {
        u8 structure;
        std::vector<std::array<u32, 3>> cells;  // sector, socket, errors
    };
    const StructCase structures[] = {
        {0, {{0, 0, 1}, {1, 0, 2}, {1, 2, 1}, {3, 2, 3}, {7, 0, 1}}},   // 528-byte run: 4116 / 528 = 7
        {1, {{0, 0, 1}, {1, 0, 2}, {1, 2, 1}, {3, 2, 3}, {1, 0, 1}}},   // spare byte 20 / 16 = 1
        {2, {{0, 0, 1}, {1, 0, 2}, {1, 2, 1}, {3, 2, 3}, {7, 0, 1}}},   // 540-byte sectors: 4116 / 540 = 7
        {3, {{0, 0, 1}, {1, 0, 2}, {1, 2, 1}, {3, 2, 3}, {0, 0, 1}}}};  // spare sectors of 28 bytes: 20 / 28 = 0
    api->m_ErrBitsAllowedPerSector = 1;
    for (const StructCase& c : structures) {
        SCOPED_TRACE(int(c.structure));
        api->m_SectorStructure = c.structure;
        u8 errs[16][4] = {};
        u8 want[16][4] = {};
        for (auto& cell : c.cells) want[cell[0]][cell[1]] = u8(want[cell[0]][cell[1]] + cell[2]);
        EXPECT_EQ(api->GetBitErrStatus(errs, 4096, 224), 4u | (4u << 16));
        EXPECT_EQ(0, std::memcmp(errs, want, sizeof errs));
    }
    // Socket 2 out of the job: its nibbles are neither counted nor wait for.
    hw::write<u16>(sim::amap::kSktModeCtrl, 0xB000);
    api->m_SectorStructure = 0;
    u8 errs[16][4] = {};
    api->GetBitErrStatus(errs, 4096, 224);
    EXPECT_EQ(errs[1][2] + errs[3][2], 0);
    EXPECT_EQ(errs[7][0], 1);
    // Rows beyond the caller's table are not written (structure 1, sector 1 of the spare area
    // with two rows given: the error at 4116 still lands, nothing past row 1).
    api->m_SectorStructure = 1;
    u8 two[2][4] = {};
    api->GetBitErrStatus(two, 4096, 224);
    EXPECT_EQ(two[1][0], 3);
    // After a reset the results read 0.
    api->SM_Clear();
    EXPECT_EQ(*api->m_SM_COMP_Q_REG, 0u);
    EXPECT_EQ(*api->m_ERRB_REG, 0u);
}

TEST_F(StateMachineRoad, RecordWalkStaysInsideTheCallersRows) {
    setUp(0xF116, 6);
    const u32 row = 64 * 7;
    const std::vector<u8> page = pattern(pageBytes, 5);
    for (u32 s = 0; s < 4; ++s) board->part(s).writePage(row, page);
    // Spare byte 220 (page offset 4316): sector 13 in structure 1.
    board->part(1).flipBits(row, {4316 * 8});
    api->SM_SetNandAddr(record({row, row, row, row}).data(), false);
    api->CopyData2BRAM(page.data(), false, pageBytes);
    api->SM_DataCompareBuff8(pageBytes, false, true);
    EXPECT_EQ(api->SM_VerData_GetResult(), 0x2);
    api->m_ErrBitsAllowedPerSector = 1;
    api->m_SectorStructure = 1;
    auto rows = std::make_unique<u8[][4]>(4);  // exactly four rows: a write past them is caught
    std::memset(rows.get(), 0, 16);
    api->GetBitErrStatus(rows.get(), 4096, 224, 4);
    for (u32 r = 0; r < 4; ++r) EXPECT_EQ(rows[r][1], 0) << r;
    u8 full[16][4] = {};
    api->GetBitErrStatus(full, 4096, 224);
    EXPECT_EQ(full[13][1], 1);
}

TEST_F(StateMachineRoad, NonRecordFpgaCountsInNibbles) {
    setUp(0xF110, 6);
    const u32 row = 64;
    const std::vector<u8> page = pattern(pageBytes, 6);
    for (u32 s = 0; s < 4; ++s) board->part(s).writePage(row, page);
    std::vector<u32> many;
    for (u32 b = 0; b < 20; ++b) many.push_back(b * 8);
    board->part(3).flipBits(row, many);    // 20 bits: the nibble saturates at 15
    board->part(1).flipBits(row, {8, 9});  // 2 bits
    api->SM_SetNandAddr(record({row, row, row, row}).data(), false);
    api->CopyData2BRAM(page.data(), false, pageBytes);
    api->SM_DataCompareBuff8(pageBytes, false, true);
    EXPECT_EQ(api->SM_VerData_GetResult(), 0xA);
    EXPECT_EQ(*api->m_ERRB_REG, (2u << 4) | (15u << 12));
    u8 errs[16][4] = {};
    EXPECT_EQ(api->GetBitErrStatus(errs, 4096, 224), (2u << 4) | (15u << 12));  // no records to walk
}

TEST_F(StateMachineRoad, StuckBusySocketGivesTheTimeoutMask) {
    setUp(0xF116, 6);
    const std::vector<u8> page = pattern(pageBytes, 7);
    board->part(1).setStuckBusy(true);
    api->SM_SetNandAddr(record({64, 64, 64, 64}).data(), false);
    api->CopyData2BRAM(page.data(), false, pageBytes);
    api->SM_DataWriteBuff8(pageBytes, false);
    EXPECT_EQ(api->SM_ProgData_GetResult(), 0x22);
    EXPECT_NE(debugText().find("ProgData_GetResult: DUT timeout, mask 0x2\n"), std::string::npos);
    EXPECT_EQ(*api->m_SM_CTRL_REG & 0xFF, 0u);  // the reset bit was pulsed
    EXPECT_EQ(board->part(0).readPage(64), page);

    api->SM_DataCompareBuff8(pageBytes, false, true);
    const u64 reads = sm().ctrlReads();
    EXPECT_EQ(api->SM_VerData_GetResult(), 0x22);
    EXPECT_EQ(sm().ctrlReads() - reads, 100001u + 2);  // the polls, then the reset pulse
    EXPECT_NE(debugText().find("VerData_GetResult: DUT timeout, mask 0x2\n"), std::string::npos);

    // A machine that never finishes fails every socket.
    sm().setHang(true);
    api->SM_DataCompareBuff8(pageBytes, false, true);
    EXPECT_EQ(api->SM_VerData_GetResult(), 0xFF);
    EXPECT_NE(debugText().find("VerData_GetResult: SM timeout\n"), std::string::npos);
}

TEST_F(StateMachineRoad, ProgramFailShowsAsNotReady) {
    setUp(0xF116, 6);
    const std::vector<u8> page = pattern(pageBytes, 8);
    board->part(3).failProgramPage(64 * 4 + 1);
    api->SM_SetNandAddr(record({64 * 4 + 1, 64 * 4 + 1, 64 * 4 + 1, 64 * 4 + 1}).data(), true);
    api->CopyData2BRAM(page.data(), true, pageBytes);
    api->SM_DataWriteBuff8(pageBytes, true);
    EXPECT_EQ(*api->m_SM_COUNT_REG, 0x60000000u | pageBytes);
    EXPECT_EQ(api->SM_ProgData_GetResult(), 0x88);
}

TEST_F(StateMachineRoad, InterleavedVerifyResultIsKeptForTheCaller) {
    setUp(0xF116, 6);
    const std::vector<u8> page = pattern(pageBytes, 9);
    board->part(2).flipBits(128, {77});  // reads back wrong once programmed
    api->SM_SetInterleavedVerify(true);
    EXPECT_EQ(*api->m_SM_PARAM_REG & 0x20, 0x20u);
    std::vector<std::vector<u8>> pages = {page, page};
    for (u32 p = 0; p < 2; ++p) {
        api->SM_SetNandAddr(record({128 + p, 128 + p, 128 + p, 128 + p}).data(), p & 1);
        api->CopyData2BRAM(page.data(), p & 1, pageBytes);
        api->SM_DataWriteBuff8(pageBytes, p & 1);
        EXPECT_EQ(api->SM_ProgData_GetResult(), 0);
        EXPECT_EQ(api->SM_InterleavedVerifyResultGet(), p == 0 ? 0x4 : 0) << p;
    }
    api->SM_SetInterleavedVerify(false);
    EXPECT_EQ(*api->m_SM_PARAM_REG & 0x20, 0u);
}

TEST_F(StateMachineRoad, InterleavedMismatchIsKeptWhenAnotherSocketFailsTheProgram) {
    setUp(0xF116, 6);
    const std::vector<u8> page = pattern(pageBytes, 10);
    board->part(2).flipBits(130, {5});
    board->part(3).failProgramPage(130);
    api->SM_SetInterleavedVerify(true);
    api->SM_SetNandAddr(record({130, 130, 130, 130}).data(), false);
    api->CopyData2BRAM(page.data(), false, pageBytes);
    api->SM_DataWriteBuff8(pageBytes, false);
    EXPECT_EQ(api->SM_ProgData_GetResult(), 0x88);
    EXPECT_EQ(api->SM_InterleavedVerifyResultGet() & 0x4, 0x4);
    api->SM_SetInterleavedVerify(false);
}

// A page runs on the virtual clock: the program's confirm follows its data
// cycles, tPROG (or the read time) runs from there, and polls see the machine
// busy until its last cycle.
struct TimingCase {
    bool program;
    u64 partBusyFromNs;  // the part's program or read starts this long after the start
    u64 busyNs;          // the machine is done this long after the start
};

class PageTiming : public StateMachineRoad, public ::testing::WithParamInterface<TimingCase> {};

constexpr u64 kCycle = 50, kPageCycles = 4096 + 224;
const sim::NandTiming kTimes;

TEST_P(PageTiming, PollsSeeBusyUntilThePagesLastCycle) {
    const TimingCase& c = GetParam();
    setUp(0xF116, 6);
    const std::vector<u8> page = pattern(pageBytes, 11);
    const u32 row = 64 * 3 + 5;
    if (!c.program)
        for (u32 s = 0; s < 4; ++s) board->part(s).writePage(row, page);
    api->SM_SetNandAddr(record({row, row, row, row}).data(), false);
    api->CopyData2BRAM(page.data(), false, pageBytes);
    ose::VirtualClock& clock = ose::VirtualClock::instance();
    const u64 t0 = clock.nowNs();
    if (c.program) api->SM_DataWriteBuff8(pageBytes, false);
    else api->SM_DataCompareBuff8(pageBytes, false, true);
    EXPECT_EQ(clock.nowNs(), t0);  // the start returns at once
    const u64 partTime = c.program ? kTimes.programNs : kTimes.readNs;
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(board->part(s).readyAtNs(), t0 + c.partBusyFromNs + partTime) << s;
    EXPECT_EQ(sm().doneAtNs(), t0 + c.busyNs);
    clock.set(t0 + c.busyNs - 1);
    EXPECT_EQ(*api->m_SM_CTRL_REG & 1, 1u);
    clock.set(t0 + c.busyNs);
    EXPECT_EQ(*api->m_SM_CTRL_REG & 0xFF, 0u);
    // Polled from the start, the next page's result comes after the busy time, one 1-us poll late at most.
    if (!c.program)
        for (u32 s = 0; s < 4; ++s) board->part(s).writePage(row + 1, page);
    api->SM_SetNandAddr(record({row + 1, row + 1, row + 1, row + 1}).data(), true);
    api->CopyData2BRAM(page.data(), true, pageBytes);
    const u64 t1 = clock.nowNs();
    if (c.program) api->SM_DataWriteBuff8(pageBytes, true);
    else api->SM_DataCompareBuff8(pageBytes, true, true);
    EXPECT_EQ(c.program ? api->SM_ProgData_GetResult() : api->SM_VerData_GetResult(), 0);
    EXPECT_GE(clock.nowNs(), t1 + c.busyNs);
    EXPECT_LT(clock.nowNs(), t1 + c.busyNs + 1000);
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(board->part(s).readPage(row + 1), page) << s;
    for (auto& v : board->protocolViolations()) ADD_FAILURE() << v;
}

INSTANTIATE_TEST_SUITE_P(Operations, PageTiming,
                         ::testing::Values(
                             // 80, five address cycles, the data, then 10; tPROG; 70 and the status read.
                             TimingCase{true, (7 + kPageCycles) * kCycle,
                                        (7 + kPageCycles) * kCycle + kTimes.programNs + 2 * kCycle},
                             // 00, five address cycles, 30; the read time; the page's reads.
                             TimingCase{false, 7 * kCycle, 7 * kCycle + kTimes.readNs + kPageCycles* kCycle}),
                         [](const auto& i) { return i.param.program ? "Program" : "Compare"; });

// The program status is compared with the compare registers: a write-protected
// socket fails when bit 7 is compared, and only then.
struct StatusCase {
    u16 data, compared;
    u8 result;
};

class ProgramStatus : public StateMachineRoad, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ProgramStatus, WriteProtectedSocketFailsWhereTheCompareAsksForIt) {
    const StatusCase& c = GetParam();
    setUp(0xF116, 6);
    board->part(1).setWriteProtect(true);
    const std::vector<u8> page = pattern(pageBytes, 12);
    api->SM_SetNandAddr(record({70, 70, 70, 70}).data(), false);
    api->CopyData2BRAM(page.data(), false, pageBytes);
    api->SM_DataWriteBuff8(pageBytes, false);
    // Loaded while the page runs, as the callers do: the machine compares when it is done.
    statusCompare(c.data, c.compared);
    EXPECT_EQ(api->SM_ProgData_GetResult(), c.result);
    EXPECT_EQ(board->part(1).page(70), nullptr);
    EXPECT_EQ(board->part(0).readPage(70), page);
}

INSTANTIATE_TEST_SUITE_P(Compares, ProgramStatus,
                         ::testing::Values(StatusCase{0xC0, 0xC1, 0x22},   // ready, not protected, not failed
                                           StatusCase{0x40, 0x40, 0x00},   // ready only
                                           StatusCase{0x00, 0x00, 0x00},   // nothing compared
                                           StatusCase{0xE1, 0xFF, 0xFF}),  // a FAIL expected: none matches
                         [](const auto& i) {
                             char n[40];
                             std::snprintf(n, sizeof n, "status%02X_compared%02X", unsigned(i.param.data),
                                           unsigned(i.param.compared));
                             return std::string(n);
                         });

// What a page in flight reads is held: the address set until its address
// cycles are sent, the page-RAM bytes until its last data cycle.
struct HeldCase {
    const char* name;
    hw::addr_t at;          // from the FPGA base
    u64 afterNs;            // after the start
    const char* violation;  // nullptr: none
};

class InFlight : public StateMachineRoad, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(InFlight, WritesIntoWhatThePageReadsAreReported) {
    const HeldCase& c = GetParam();
    setUp(0xF116, 6);
    const std::vector<u8> page = pattern(pageBytes, 13);
    api->SM_SetNandAddr(record({72, 72, 72, 72}).data(), false);
    api->CopyData2BRAM(page.data(), false, pageBytes);
    ose::VirtualClock& clock = ose::VirtualClock::instance();
    const u64 t0 = clock.nowNs();
    api->SM_DataWriteBuff8(pageBytes, false);
    clock.set(t0 + c.afterNs);
    hw::write<u32>(sim::amap::kFpgaBase + c.at, 0x12345678u);
    clock.set(t0);
    EXPECT_EQ(api->SM_ProgData_GetResult(), 0);
    const auto v = board->protocolViolations();
    if (c.violation) {
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0], c.violation);
    } else {
        for (auto& s : v) ADD_FAILURE() << s;
    }
    EXPECT_EQ(board->part(2).readPage(72), page);  // the page went out as it was when started
}

INSTANTIATE_TEST_SUITE_P(
    Writes, InFlight,
    ::testing::Values(HeldCase{"HalfInUse", 0x10000 + 100, 0,
                               "page RAM (B + 0x10000): byte 0x64 written while the page reading it is in flight"},
                      HeldCase{"HalfInUseLastWord", 0x10000 + 4316, (6 + kPageCycles) * kCycle - 1,
                               "page RAM (B + 0x10000): byte 0x10DC written while the page reading it is in flight"},
                      HeldCase{"HalfAfterItsData", 0x10000 + 100, (6 + kPageCycles) * kCycle, nullptr},
                      HeldCase{"HalfPastThePage", 0x10000 + 4320, 0, nullptr},
                      HeldCase{"OtherHalf", 0x14000 + 100, 0, nullptr},
                      HeldCase{"AddressSetInUse", 0x12000 + 8, 0,
                               "address sets (B + 0x12000): byte 0x8 written while the page reading it is in flight"},
                      HeldCase{"AddressSetSent", 0x12000 + 8, 6 * kCycle, nullptr},
                      HeldCase{"OtherAddressSet", 0x12000 + 0x28, 0, nullptr}),
    [](const auto& i) { return i.param.name; });

TEST_F(StateMachineRoad, PartialLastWordIsPaddedAndTheBufferNotOverread) {
    setUp(0xF116, 6);
    auto buf = std::make_unique<u8[]>(7);  // exactly seven bytes: a read past them is caught
    for (u8 i = 0; i < 7; ++i) buf[i] = u8(0x10 + i);
    api->CopyData2BRAM(buf.get(), true, 7);
    EXPECT_EQ(sm().ram1().read(0, 32), 0x10111213u);
    EXPECT_EQ(sm().ram1().read(4, 32), 0x141516FFu);
    api->CopyData2BRAM(buf.get(), false, 4);
    EXPECT_EQ(sm().ram0().read(0, 32), 0x10111213u);
}

TEST_F(StateMachineRoad, ParametersAreLoadedAndReadBack) {
    setUp(0xF116, 6);
    NAND_API_PARMS p{2112, 5, 8, 3, 1, 10};
    api->SM_InitNandParameters(&p);
    EXPECT_EQ(*api->m_SM_PARAM_REG, 0x3315u);
    EXPECT_EQ(*api->m_SM_COUNT_REG, 2112u);
    EXPECT_EQ(*api->m_SM_BUSYWAIT_REG, 480u);
    EXPECT_NE(debugText().find("NandAPI params: PageSize=2112\tNumAddrBytes=5\tTwoByteReadCmd=1\tWaitStates=3\n"),
              std::string::npos);
    EXPECT_NE(debugText().find("*m_SM_BUSYWAIT_REG = #480(clks at 48Mhz)\n"), std::string::npos);
    p.DataWidth = 16;
    api->SM_InitNandParameters(&p);
    EXPECT_EQ(*api->m_SM_PARAM_REG, 0x3415u);
    EXPECT_EQ(api->m_SecondHalfOffset, 0x1000u);
    EXPECT_EQ(api->m_VLSecondHalfOffset, 0x1200u);
    p.DataWidth = 12;
    EXPECT_FALSE(host.callVoid([&] { api->SM_InitNandParameters(&p); }));
    EXPECT_EQ(lastError()->message, "unsupported data width");
    // No busy-poll delay on an older revision.
    api->m_FPGAVersion = 0xF110;
    api->m_FPGARevision = 5;
    p.DataWidth = 8;
    api->SM_InitNandParameters(&p);
    EXPECT_NE(debugText().find("*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #10!!!!!\n"),
              std::string::npos);
}

// Below revision 4 the second half begins 4 KiB into the first: a longer page
// written there runs on into the address sets after the RAM, and the machine
// reads it on from there (nothing wraps inside the RAM).
TEST_F(StateMachineRoad, APageLongerThanTheSecondHalfRunsOnIntoTheAddressSets) {
    setUp(0xF110, 3);  // pages of 4096 + 224 bytes
    const u32 loaded = 64 * 4 + 1, landed = 64 * 9 + 2;
    std::vector<u8> page = pattern(pageBytes, 11);
    // The page's bytes from 4096 + 0x20 lie over address set 1: there, a record of another row.
    const auto other = record({landed, landed, landed, landed});
    for (u32 k = 0; k < 5; ++k)
        for (u32 j = 0; j < 4; ++j) page[4096 + 0x20 + 4 * k + j] = u8(other[k] >> (24 - 8 * j));
    api->SM_SetNandAddr(record({loaded, loaded, loaded, loaded}).data(), true);
    api->CopyData2BRAM(page.data(), true, pageBytes);
    for (u32 i = 0; i < sm().addrRam().size(); ++i) ASSERT_EQ(sm().addrRam().byte(i), page[4096 + i]) << i;
    api->SM_DataWriteBuff8(pageBytes, true);
    EXPECT_EQ(api->SM_ProgData_GetResult(), 0);
    for (u32 s = 0; s < 4; ++s) {
        EXPECT_EQ(board->part(s).page(loaded), nullptr) << s;
        // Its bytes past the first RAM were read from where the processor's writes went.
        EXPECT_EQ(board->part(s).readPage(landed), page) << s;
    }
}

TEST_F(StateMachineRoad, ASectorsBitErrorCountStaysAt255) {
    setUp(0xF116, 6);
    const u32 row = 64 * 6;
    const std::vector<u8> page = pattern(pageBytes, 12);
    for (u32 s = 0; s < 4; ++s) board->part(s).writePage(row, page);
    // Socket 1: every bit of bytes 0 to 32, all in sector 0: 264 bit errors.
    std::vector<u32> bits;
    for (u32 i = 0; i < 33 * 8; ++i) bits.push_back(i);
    board->part(1).flipBits(row, bits);
    api->SM_SetNandAddr(record({row, row, row, row}).data(), false);
    api->CopyData2BRAM(page.data(), false, pageBytes);
    api->SM_DataCompareBuff8(pageBytes, false, true);
    EXPECT_EQ(api->SM_VerData_GetResult(), 0x2);
    EXPECT_EQ(*api->m_ERRB_REG, 255u << 8);
    api->m_ErrBitsAllowedPerSector = 1;
    api->m_SectorStructure = 0;
    u8 errs[16][4] = {};
    api->GetBitErrStatus(errs, 4096, 224);
    EXPECT_EQ(errs[0][1], 255);
}

struct SpareCase {
    u8 structure;
    u32 sector;  // of spare byte 100 (page offset 4196)
};

class SpareOn16BitBus : public StateMachineRoad, public ::testing::WithParamInterface<SpareCase> {};

// On a 16-bit bus a record holds a word offset; the spare rules count from the
// spare area's first byte.
TEST_P(SpareOn16BitBus, AnErrorInTheSpareAreaCountsInItsSpareSector) {
    sim::NandGeometry g = small();
    g.busWidth = 16;
    setUp(0xF116, 6, g);
    const u32 row = 64 * 3 + 2, words = g.pageWords();
    const std::vector<u8> page = pattern(pageBytes, 13);
    api->SM_SetNandAddr(record({row, row, row, row}).data(), false);
    api->CopyData2BRAM(page.data(), false, pageBytes);
    api->SM_DataWriteBuff8(words, false);
    ASSERT_EQ(api->SM_ProgData_GetResult(), 0);
    board->part(2).flipBits(row, {8 * 4196 + 1});
    api->SM_DataCompareBuff8(words, false, true);
    EXPECT_EQ(api->SM_VerData_GetResult(), 0x4);
    EXPECT_EQ(api->m_FPGA_ERRB_RECORDS_p[0], (2098u << 16) | 0x100);
    api->m_ErrBitsAllowedPerSector = 1;
    api->m_SectorStructure = GetParam().structure;
    u8 errs[16][4] = {};
    api->GetBitErrStatus(errs, 4096, 224);
    u8 want[16][4] = {};
    want[GetParam().sector][2] = 1;
    EXPECT_EQ(0, std::memcmp(errs, want, sizeof errs));
}

INSTANTIATE_TEST_SUITE_P(Structures, SpareOn16BitBus,
                         ::testing::Values(SpareCase{1, 100 / 16},    // 16-byte spare sectors
                                           SpareCase{3, 100 / 28},    // AutoSize 540: spare sectors of 28 bytes
                                           SpareCase{0, 4196 / 528},  // one run over main and spare
                                           SpareCase{2, 4196 / 540}),
                         [](const auto& i) { return "structure" + std::to_string(i.param.structure); });

// ---- self-tests ----

struct SelfTestCase {
    u16 version;
    u8 revision;
    int ram;   // 0 first half, 1 second half, 2 address sets, 3 Velocitor page RAM, -1 none
    int code;  // 0: passes
};

class SelfTests : public BusTest, public ::testing::WithParamInterface<SelfTestCase> {};

TEST_P(SelfTests, PassOnAHealthyBoardAndFailOnAStuckPageRamBit) {
    const SelfTestCase& c = GetParam();
    build(c.version, c.revision);
    sim::PageRam* rams[] = {&sm().ram0(), &sm().ram1(), &sm().addrRam(), &sm().vlRam()};
    if (c.ram >= 0) rams[c.ram]->stickBit(0x21, 3, true);
    const u64 before = board->accessCount();
    EXPECT_EQ(init(), c.code == 0);
    if (c.code) {
        char text[64];
        std::snprintf(text, sizeof text, "Reset to solve: BRAM failed - code %d", c.code);
        EXPECT_EQ(lastError()->code, 32u);
        EXPECT_EQ(lastError()->message, text);
    } else {
        EXPECT_GT(board->accessCount() - before, 4000000u);  // the full self-tests ran
        for (sim::PageRam* r : rams)
            if (c.ram < 0) {
                EXPECT_EQ(std::count(r->bytes().begin(), r->bytes().end(), 0), std::ptrdiff_t(r->size()));
            }
    }
    EXPECT_EQ(host.liveAllocations(), 0u);
    EXPECT_NE(debugText().find("FPGARegisterTest\nFPGATest_BRAM\n"), std::string::npos);
}

std::string SelfTestName(const ::testing::TestParamInfo<SelfTestCase>& i) {
    static const char* const rams[] = {"healthy", "stuckFirstHalf", "stuckSecondHalf", "stuckAddressSets",
                                       "stuckVelocitorPageRam"};
    return testnames::fpga(i.param.version, i.param.revision) + "_" + rams[i.param.ram + 1];
}

INSTANTIATE_TEST_SUITE_P(Boards, SelfTests,
                         ::testing::Values(SelfTestCase{0xF116, 6, -1, 0}, SelfTestCase{0xF117, 2, -1, 0},
                                           SelfTestCase{0xF116, 6, 0, 1}, SelfTestCase{0xF116, 6, 1, 2},
                                           SelfTestCase{0xF110, 3, 1, 0},  // no second RAM tested
                                           SelfTestCase{0xF110, 3, 2, 51}, SelfTestCase{0xF117, 2, 3, 2}),
                         SelfTestName);

}  // namespace
}  // namespace bustest
