// Platform layer: registration and board detection, the fixed buffer, socket
// masks, error routing, event-log splitting, the clock and the debug lists.
#include <cstring>
#include <string>
#include <vector>

#include "Fpga.h"
#include "HostFixture.h"
#include "TestNames.h"
#include "address_map.h"

using testkit::HostFixture;
namespace amap = sim::amap;

namespace {

class PlatformLayer : public HostFixture {
protected:
    u32 immrWord(hw::addr_t a) { return board->immr().word(a - amap::kImmrBase); }
    void setImmrWord(hw::addr_t a, u32 v) { board->immr().setWord(a - amap::kImmrBase, v); }
    u16 sktModeCtrl() { return hw::read<u16>(amap::kSktModeCtrl); }
    u16 modeReg() { return hw::read<u16>(amap::kModeReg); }
    const sim::Host::Error& lastError() { return host.errors().back(); }
};

}  // namespace

// ---- registration and board detection ----

TEST_F(PlatformLayer, RegistrationReadsTheHostRegistersAndClearsFailureStatus) {
    host.setValue("Debug Messages in Eventlog", 1);
    registerHost();
    EXPECT_EQ(LM_Phapi::m_initialized, 1);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, &host);
    EXPECT_EQ(theLM_Phapi.m_SktModeCtrl_p.addr(), amap::hostRegAddr(6));
    EXPECT_EQ(theLM_Phapi.m_ModeReg_p.addr(), amap::hostRegAddr(5));
    EXPECT_EQ(theLM_Phapi.m_NandIfReg_p.addr(), amap::hostRegAddr(26));
    EXPECT_EQ(theLM_Phapi.m_FPGAVerReg_p.addr(), amap::hostRegAddr(12));
    EXPECT_EQ(theLM_Phapi.m_OscOffReg_p.addr(), amap::hostRegAddr(8));
    EXPECT_EQ(theLM_Phapi.m_OscFreqReg_p.addr(), amap::hostRegAddr(21));
    EXPECT_EQ(theLM_Phapi.m_ScopeReg_p.addr(), (amap::hostRegAddr(6) & 0xFFFF0000u) | 0xC);
    EXPECT_EQ(theLM_Phapi.m_GangSktBase, host.GangSktBaseAddrGet());
    EXPECT_EQ(theLM_Phapi.m_SingleSktBase, host.SingleSktBaseAddrGet());
    EXPECT_EQ(theLM_Phapi.m_CmpDataAddr, host.CmpDataAddrGet());
    EXPECT_EQ(theLM_Phapi.m_CmpMaskAddr, host.CmpMaskAddrGet());
    EXPECT_EQ(theLM_Phapi.m_bDbgMsgInEvtLog, 1);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        AlgorithmTypes::DEV_OP_E op{};
        u64 addr = 1;
        LM_Phapi::SocketFailStatusGet(s, op, addr);
        EXPECT_EQ(op, AlgorithmTypes::NO_FAILURE);
        EXPECT_EQ(addr, 0u);
    }
}

TEST_F(PlatformLayer, NullHostIsIgnoredAndSecondRegistrationOnlyReplacesThePointer) {
    LM_Phapi::LMRegisterAPI(nullptr);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
    EXPECT_EQ(LM_Phapi::m_initialized, 0);
    registerHost();
    sim::Host other;
    const size_t queries = host.settingQueries().size();
    LM_Phapi::LMRegisterAPI(&other);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, &other);
    EXPECT_TRUE(other.settingQueries().empty());  // not initialised again
    EXPECT_EQ(host.settingQueries().size(), queries);
}

struct BoardCase {
    sim::BoardType type;
    u32 waitStates;
    s32 expectType;
};

class BoardDetection : public PlatformLayer, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(BoardDetection, FindsTheFpgaChipSelectAndItsWaitStates) {
    const BoardCase c = GetParam();
    useBoard(std::make_unique<sim::Board>(c.type, c.waitStates));
    bool ok = host.callVoid([&] { registerHost(); });
    EXPECT_EQ(theLM_Phapi.m_BoardType, c.expectType);
    if (c.expectType == 0) {
        EXPECT_FALSE(ok);
        ASSERT_EQ(host.errors().size(), 1u);
        EXPECT_EQ(lastError().code, 37u);
        EXPECT_EQ(lastError().message, "unable to determine Controller Board type");
        EXPECT_EQ(lastError().file, "..\\LM_Phapi");
        EXPECT_EQ(LM_Phapi::m_initialized, 0);
    } else {
        EXPECT_TRUE(ok);
        EXPECT_EQ(theLM_Phapi.m_FPGAWaitStates, s32(c.waitStates));
        EXPECT_EQ(LM_Phapi::m_initialized, 1);
    }
}

std::string BoardName(const ::testing::TestParamInfo<BoardCase>& i) {
    static const char* const types[] = {"unknown", "cs3", "cs0"};
    return std::string(types[int(i.param.type)]) + "_wait" + std::to_string(i.param.waitStates);
}

INSTANTIATE_TEST_SUITE_P(Types, BoardDetection,
                         ::testing::Values(BoardCase{sim::BoardType::Cs3, 3, 1}, BoardCase{sim::BoardType::Cs3, 15, 1},
                                           BoardCase{sim::BoardType::Cs0, 5, 2},
                                           BoardCase{sim::BoardType::Unknown, 3, 0}),
                         BoardName);

TEST_F(PlatformLayer, WaitStatesGoIntoTheScyFieldWithinLimits) {
    registerHost();  // board type 1, OR3 has the 0x8000 bit set
    const u32 before = immrWord(amap::kOR3);
    ASSERT_TRUE(before & 0x8000u);
    theLM_Phapi.SetFPGAAccessWS(9);
    EXPECT_EQ(immrWord(amap::kOR3), (before & ~0xF0u & ~0x8000u) | 0x90u);
    EXPECT_EQ(ose::DebugChannel::instance().count("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n"), 1u);
    theLM_Phapi.SetFPGAAccessWS(-1);  // back to what initialisation found
    EXPECT_EQ((immrWord(amap::kOR3) >> 4) & 0xF, 3u);
    theLM_Phapi.SetFPGAAccessWS(15);
    EXPECT_EQ((immrWord(amap::kOR3) >> 4) & 0xF, 15u);
    EXPECT_EQ(ose::DebugChannel::instance().count("patching"), 1u);  // bit already cleared

    for (int bad : {16, -2}) {
        const u32 or3 = immrWord(amap::kOR3);
        EXPECT_FALSE(host.callVoid([&] { theLM_Phapi.SetFPGAAccessWS(bad); }));
        EXPECT_EQ(lastError().code, 39u);
        EXPECT_EQ(lastError().message, "");
        EXPECT_EQ(immrWord(amap::kOR3), or3);
    }
}

TEST_F(PlatformLayer, WaitStatesOnChipSelectZeroBoardWriteOr0) {
    useBoard(std::make_unique<sim::Board>(sim::BoardType::Cs0, 2));
    registerHost();
    theLM_Phapi.SetFPGAAccessWS(7);
    EXPECT_EQ((immrWord(amap::kOR0) >> 4) & 0xF, 7u);
    EXPECT_FALSE(ose::DebugChannel::instance().contains("patching"));
}

TEST_F(PlatformLayer, WaitStatesOnUnknownBoardAreRefused) {
    useBoard(std::make_unique<sim::Board>(sim::BoardType::Unknown));
    EXPECT_FALSE(host.callVoid([&] { registerHost(); }));
    // Initialisation that went on past the board check (the host let the error return).
    LM_Phapi::m_initialized = 1;
    theLM_Phapi.m_BoardType = 0;
    const u32 or0 = immrWord(amap::kOR0), or3 = immrWord(amap::kOR3);
    EXPECT_FALSE(host.callVoid([&] { theLM_Phapi.SetFPGAAccessWS(4); }));
    EXPECT_EQ(lastError().code, 37u);
    EXPECT_EQ(lastError().message, "unknown Controller Board type");
    EXPECT_EQ(immrWord(amap::kOR0), or0);
    EXPECT_EQ(immrWord(amap::kOR3), or3);
}

TEST_F(PlatformLayer, InitialisationCallbacksRunInOrderAndAreLimitedToTen) {
    static std::vector<int> ran;
    ran.clear();
    LM_Phapi::InitCallbackSet([] { ran.push_back(0); });
    LM_Phapi::InitCallbackSet(nullptr);
    LM_Phapi::InitCallbackSet([] { ran.push_back(2); });
    for (int i = 3; i < 10; ++i) LM_Phapi::InitCallbackSet([] {});
    EXPECT_FALSE(ose::DebugChannel::instance().contains("Max exceeded"));
    LM_Phapi::InitCallbackSet([] { ran.push_back(99); });
    EXPECT_TRUE(ose::DebugChannel::instance().contains("LM_Phapi::InitCallbackSet: Max exceeded\n"));
    registerHost();
    EXPECT_EQ(ran, (std::vector<int>{0, 2}));
    EXPECT_TRUE(ose::DebugChannel::instance().contains("LM_Phapi: InitializeCallBack_0\n"));
    EXPECT_TRUE(ose::DebugChannel::instance().contains("LM_Phapi: InitializeCallBack_9\n"));
    EXPECT_FALSE(ose::DebugChannel::instance().contains("InitializeCallBack_10"));
}

// ---- the fixed buffer ----

TEST_F(PlatformLayer, AllocatorRoundsToWordsAndStacks) {
    struct Case {
        u32 size;
        std::ptrdiff_t expectAdvance;
    };
    const Case cases[] = {{0, 4}, {1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        u8* a = static_cast<u8*>(LM_Phapi::AlignedBufGet(c.size));
        u8* b = static_cast<u8*>(LM_Phapi::AlignedBufGet(1));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 4, 0u);
        EXPECT_EQ(b - a, c.expectAdvance);
        LM_Phapi::AlignedBufFree(b);
        LM_Phapi::AlignedBufFree(a);
        EXPECT_EQ(LM_PhapiLiveElements(), 0);
    }
}

TEST_F(PlatformLayer, FreeReleasesTheNewestWhateverPointerItGets) {
    void* a = LM_Phapi::AlignedBufGet(16);
    void* b = LM_Phapi::AlignedBufGet(16);
    LM_Phapi::AlignedBufFree(a);  // releases b
    EXPECT_EQ(LM_PhapiLiveElements(), 1);
    EXPECT_EQ(LM_Phapi::AlignedBufGet(16), b);
}

TEST_F(PlatformLayer, ThirteenLiveAllocationsAndTheFourteenthRefused) {
    registerHost();
    std::vector<void*> live;
    for (int i = 0; i < 13; ++i) live.push_back(LM_Phapi::AlignedBufGet(8));
    for (void* p : live) EXPECT_NE(p, nullptr);
    EXPECT_FALSE(host.callVoid([&] { LM_Phapi::AlignedBufGet(8); }));
    EXPECT_EQ(lastError().code, 31u);
    EXPECT_EQ(lastError().message, "too many elements allocated");
    EXPECT_EQ(lastError().file, "..\\LM_Phapi");
    EXPECT_EQ(LM_PhapiLiveElements(), 13);
    LM_Phapi::AlignedBufFree(nullptr);
    EXPECT_EQ(LM_Phapi::AlignedBufGet(8), live.back());  // the table was left unchanged
}

TEST_F(PlatformLayer, AllocationEndingExactlyAtTheBufferEndSucceedsOneMoreFails) {
    registerHost();
    EXPECT_FALSE(host.callVoid([&] { LM_Phapi::AlignedBufGet(LM_PHAPI_HEAP_SIZE + 1); }));
    EXPECT_EQ(lastError().code, 31u);
    EXPECT_EQ(lastError().message, "unable to alloc 131073 bytes");
    EXPECT_EQ(LM_PhapiLiveElements(), 0);

    void* first = LM_Phapi::AlignedBufGet(100);
    ASSERT_NE(first, nullptr);
    const u32 rest = LM_PHAPI_HEAP_SIZE - 100;
    EXPECT_FALSE(host.callVoid([&] { LM_Phapi::AlignedBufGet(rest + 1); }));
    EXPECT_EQ(lastError().message, "unable to alloc " + std::to_string(rest + 1) + " bytes");
    void* last = LM_Phapi::AlignedBufGet(rest);
    EXPECT_EQ(static_cast<u8*>(last), static_cast<u8*>(first) + 100);
    EXPECT_EQ(LM_PhapiLiveElements(), 2);
}

TEST_F(PlatformLayer, AllocatorErrorsWithoutAHostGoToTheDebugChannel) {
    for (int i = 0; i < 13; ++i) LM_Phapi::AlignedBufGet(4);
    EXPECT_EQ(LM_Phapi::AlignedBufGet(4), nullptr);
    EXPECT_TRUE(ose::DebugChannel::instance().contains("Error at ..\\LM_Phapi line "));
    EXPECT_TRUE(ose::DebugChannel::instance().contains(": too many elements allocated\n"));
}

// ---- errors ----

TEST_F(PlatformLayer, ErrorsWithoutAHostAreWrittenToTheDebugChannel) {
    LM_Phapi::ExceptionThrow(552, 17, "..\\stdnand", "bad image");
    LM_Phapi::ExceptionThrow(39, 18, "..\\LM_Phapi", nullptr);
    ExcErrorMsg(553, 19, "..\\BadBlockMgr", "Missing parameter: X");
    EXPECT_EQ(debugText(), "Error at ..\\stdnand line 17: bad image\n"
                           "Error at ..\\LM_Phapi line 18\n"
                           "Error at ..\\BadBlockMgr line 19: Missing parameter: X\n");
}

TEST_F(PlatformLayer, ErrorsWithAHostReachItWithAllFourValues) {
    registerHost();
    EXPECT_THROW(ExcErrorMsg(553, 123, "..\\stdnand", "Missing parameter: a"), HostError);
    EXPECT_THROW(LM_Phapi::ExceptionThrow(40, 9, "f", nullptr), HostError);
    ASSERT_EQ(host.errors().size(), 2u);
    EXPECT_EQ(host.errors()[0].code, 553u);
    EXPECT_EQ(host.errors()[0].line, 123u);
    EXPECT_EQ(host.errors()[0].file, "..\\stdnand");
    EXPECT_EQ(host.errors()[0].message, "Missing parameter: a");
    EXPECT_EQ(host.errors()[1].message, "");
}

TEST_F(PlatformLayer, ExcErrorMsgInitialisesLazily) {
    LM_Phapi::m_flashapi_p = &host;  // registered without initialisation
    EXPECT_THROW(ExcErrorMsg(32, 1, "x", "y"), HostError);
    EXPECT_EQ(LM_Phapi::m_initialized, 1);
}

// ---- socket masks, modes and failure status ----

TEST_F(PlatformLayer, SocketMasksFollowSocketModeControl) {
    registerHost();
    struct Case {
        u16 ctrl;
        u16 dut, socket;
    };
    for (Case c : {Case{0xF000, 0xF, 0xF}, Case{0x1000, 0x1, 0x8}, Case{0x2000, 0x2, 0x4}, Case{0xA3FF, 0xA, 0x5},
                   Case{0x0FFF, 0x0, 0x0}}) {
        hw::write<u16>(amap::kSktModeCtrl, c.ctrl);
        EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), c.dut);
        EXPECT_EQ(ActiveDUTMaskGet(), c.dut);
        EXPECT_EQ(LM_Phapi::ActiveSocketMaskGet(), c.socket);
    }
}

TEST_F(PlatformLayer, GangAndSingleSocketModes) {
    registerHost();
    hw::write<u16>(amap::kSktModeCtrl, 0x0ABC);
    hw::write<u16>(amap::kModeReg, 0x0200);
    LM_Phapi::SetGangSktMode(0x5);
    EXPECT_EQ(sktModeCtrl(), 0x5ABC);
    EXPECT_EQ(modeReg(), 0);

    LM_Phapi::SetSingleSktMode(3);
    EXPECT_EQ(modeReg(), 0x200);
    EXPECT_EQ(sktModeCtrl(), u16((0x5ABC & 0x0CFF) | (2 << 8) | (1 << 14)));
    u16 n = 0;
    EXPECT_TRUE(LM_Phapi::ActiveReadDUTGet(&n));
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(LM_Phapi::ActiveReadSocketGet(&n));
    EXPECT_EQ(n, 2);

    LM_Phapi::SetSingleSktMode(0);
    EXPECT_EQ(sktModeCtrl(), u16(0x5ABC & 0x0CFF));

    EXPECT_FALSE(host.callVoid([] { LM_Phapi::SetGangSktMode(16); }));
    EXPECT_EQ(lastError().code, 39u);
    EXPECT_FALSE(host.callVoid([] { LM_Phapi::SetSingleSktMode(5); }));
    EXPECT_EQ(lastError().code, 39u);
}

TEST_F(PlatformLayer, FailureStatusPerSocketAndItsAssertions) {
    registerHost();
    LM_Phapi::SocketFailStatusSet(AlgorithmTypes::PROGRAM, 0x5, 0x12345678ABull);
    AlgorithmTypes::DEV_OP_E op{};
    u64 addr = 0;
    for (int s = 0; s < 4; ++s) {
        LM_Phapi::SocketFailStatusGet(s, op, addr);
        EXPECT_EQ(op, (s % 2 == 0) ? AlgorithmTypes::PROGRAM : AlgorithmTypes::NO_FAILURE);
        EXPECT_EQ(addr, (s % 2 == 0) ? 0x12345678ABull : 0u);
    }
    LM_Phapi::SocketFailStatusClear();
    LM_Phapi::SocketFailStatusGet(2, op, addr);
    EXPECT_EQ(op, AlgorithmTypes::NO_FAILURE);

    EXPECT_FALSE(host.callVoid([&] { LM_Phapi::SocketFailStatusGet(-1, op, addr); }));
    EXPECT_EQ(lastError().code, 32u);
    EXPECT_EQ(lastError().message, "assert failed: nDUT>=0");
    EXPECT_FALSE(host.callVoid([&] { LM_Phapi::SocketFailStatusGet(4, op, addr); }));
    EXPECT_EQ(lastError().message, "assert failed: nDUT<MAX_SOCKET_NUM");
}

TEST_F(PlatformLayer, RegisterBitHelpers) {
    registerHost();
    auto nandIf = [] { return hw::read<u16>(amap::hostRegAddr(26)); };
    LM_Phapi::SetNandLegacyMode(true);
    EXPECT_EQ(nandIf() & 0x10, 0x10);
    LM_Phapi::SetNandLegacyMode(false);
    EXPECT_EQ(nandIf() & 0x10, 0);

    LM_Phapi::EnableHWByteSwap(false);
    LM_Phapi::EnableAddressShift(true);  // swap off: inverted
    EXPECT_EQ(nandIf() & 0x2, 0);
    LM_Phapi::EnableAddressShift(false);
    EXPECT_EQ(nandIf() & 0x2, 0x2);
    LM_Phapi::EnableHWByteSwap(true);
    EXPECT_EQ(sktModeCtrl() & 0x800, 0x800);
    LM_Phapi::EnableAddressShift(true);
    EXPECT_EQ(nandIf() & 0x2, 0x2);
    LM_Phapi::EnableAddressShift(false);
    EXPECT_EQ(nandIf() & 0x2, 0);

    for (auto [mode, expect] : {std::pair{1, 0x400}, {0, 0x2}, {7, 0x0}}) {
        hw::write<u16>(amap::hostRegAddr(26), 0xFFFF);
        LM_Phapi::Set32BitAddressShift(mode);
        EXPECT_EQ(nandIf() & 0x402, expect) << mode;
    }

    LM_Phapi::SetGNGWSBit(true);
    EXPECT_EQ(modeReg() & 0x80, 0x80);
    LM_Phapi::SetGNGWSBit(false);
    EXPECT_EQ(modeReg() & 0x80, 0);
    ScopePinSet(true);
    EXPECT_EQ(hw::read<u16>(amap::kScopeReg) & 0x80, 0x80);
    ScopePinSet(false);
    EXPECT_EQ(hw::read<u16>(amap::kScopeReg) & 0x80, 0);

    hw::write<u32>(amap::hostRegAddr(8), 0x80000000u);
    hw::write<u32>(amap::hostRegAddr(21), 0x12FF3456u);
    LM_Phapi::OSC_Control_Q52(true, AlgorithmTypes::OSC_FREQ_8MHZ);
    EXPECT_EQ(hw::read<u32>(amap::hostRegAddr(8)), 0u);
    EXPECT_EQ(hw::read<u32>(amap::hostRegAddr(21)), 0x12043456u);
    EXPECT_EQ(modeReg() & 0x1000, 0x1000);
    LM_Phapi::OSC_Control_Q52(false, AlgorithmTypes::OSC_FREQ_OFF);
    EXPECT_EQ(modeReg() & 0x1000, 0);
    EXPECT_EQ(hw::read<u32>(amap::hostRegAddr(8)), 0x80000000u);

    board->fpga().setVersion(0xF110, 4);  // the version register is read-only
    EXPECT_EQ(LM_Phapi::FPGAVerGet(), 0xF110);
}

// ---- event log, trace text and the clock ----

TEST_F(PlatformLayer, EventLogTextIsSplitIntoLinesAndPieces) {
    registerHost();
    const std::string s85(85, 'x'), s86 = std::string(85, 'y') + "z";
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // The line ends at the first line feed; a carriage return before it stays in the line.
        {"a\r\n\r\nb", {"a\r", "b"}},
        {"a\n\r\n\rb", {"a", "b"}},
        {s86, {std::string(85, 'y'), "z"}},
        {s85, {s85}},
        {"one\rtwo\rthree", {"one", "two", "three"}},
        {"\n\n\n", {}},
        {"first\nsecond\n", {"first", "second"}},
        {std::string(170, 'q') + "\nend", {std::string(85, 'q'), std::string(85, 'q'), "end"}},
    };
    for (const Case& c : cases) {
        host.clearEventLog();
        Post2EvtLog(c.text.c_str());
        EXPECT_EQ(host.eventLog(), c.lines) << c.text;
    }
}

TEST_F(PlatformLayer, TraceTextIsBoundedAndFollowsTheDebugSetting) {
    registerHost();
    const std::string longText(1500, 'k');
    EXPECT_EQ(fc_printf("%s", longText.c_str()), 999);
    EXPECT_EQ(debugText(), std::string(999, 'k'));
    EXPECT_TRUE(host.eventLog().empty());

    theLM_Phapi.m_bDbgMsgInEvtLog = 1;
    EXPECT_EQ(fc_printf("value %d\n", 42), 9);
    EXPECT_EQ(host.eventLog(), std::vector<std::string>{"value 42"});
}

TEST_F(PlatformLayer, ClockKeepsIncreasingAcrossTheMicrosecondWrap) {
    auto& clk = ose::VirtualClock::instance();
    clk.set((u64(0xFFFFFFFFu) - 5000) * 1000);  // 5 ms before the 32-bit wrap
    const u32 before = LM_Phapi::ClockMS();
    clk.advanceUs(10000);
    const u32 after = LM_Phapi::ClockMS();
    EXPECT_GT(after, before);
    EXPECT_NEAR(double(after - before), 10.0, 1.0);
    clk.advanceUs(1000);
    EXPECT_NEAR(double(LM_Phapi::ClockMS() - after), 1.0, 1.0);
}

TEST_F(PlatformLayer, AllocationRecordsKeepABoundedFileName) {
    int x = 0, y = 0;
    const std::string longName(300, 'f');
    AddMallocInfo(&x, 10, longName.c_str());
    AddMallocInfo(&y, 20, "..\\stdnand");
    ASSERT_EQ(MallocInfoCount(), 2);
    EXPECT_EQ(std::string(MallocInfoAt(0)->file), std::string(99, 'f'));
    int unknown = 0;
    RemoveMallocInfo(&unknown);  // unknown pointers are ignored
    RemoveMallocInfo(&x);
    ASSERT_EQ(MallocInfoCount(), 1);
    EXPECT_EQ(MallocInfoAt(0)->ptr, &y);
    DumpMallocInfo();
    EXPECT_TRUE(ose::DebugChannel::instance().contains("DumpMallocInfo:\n"));
    EXPECT_TRUE(ose::DebugChannel::instance().contains(", ..\\stdnand line 20\n"));
}
