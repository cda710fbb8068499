// The OTP area as the host drives it: program, verify, read and blank check of
// the OTP pages on four sockets, the lock, both command sets and the unique ID.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Fpga.h"
#include "HostFixture.h"
#include "LM_Phapi.h"
#include "StdNand_MT29FOTP.h"

namespace {

using testkit::HostFixture;
using DEV_OP_E = AlgorithmTypes::DEV_OP_E;

constexpr u32 kPageBytes = 4320;
constexpr u32 kOtpFirst = 0x1000;
// Image offset of the first OTP sector: after the 4096 blocks of 64 pages.
constexpr u64 kOtpImageOffset = u64(4096) * 64 * kPageBytes;

// Records the commands (CLE cycles) that reach the gang port, forwarding every
// access to the board's ports.
class CommandSpy : public sim::BusDevice {
public:
    explicit CommandSpy(sim::Board& b) : m_board(b) {}
    u32 read(hw::addr_t offset, int width) override { return m_board.ports().read(offset, width); }
    void write(hw::addr_t offset, int width, u32 value) override {
        if (offset == 0 && (m_board.fpga().ctrl() & 0x10) && m_board.fpga().takingPart()) commands.push_back(u8(value));
        m_board.ports().write(offset, width, value);
    }
    bool sent(u8 c) const { return std::find(commands.begin(), commands.end(), c) != commands.end(); }
    std::vector<u8> commands;

private:
    sim::Board& m_board;
};

// One host window over OTP sectors (or blocks), with its own bytes.
struct Window {
    Window(u32 first, u32 count, u32 bytes, u64 imageOffset) : data(bytes, 0xFF) {
        info.beg_data_p = data.data();
        info.end_data_p = data.data() + data.size() - 1;
        info.beg_data_offset = u32(imageOffset);
        info.beg_data_offset_hi = u32(imageOffset >> 32);
        info.beg_sector = first;
        info.num_sectors = count;
    }
    // The OTP sectors [first, first + count) as the host presents them: one page each.
    static Window otp(u32 first, u32 count) {
        return Window(first, count, count * kPageBytes, kOtpImageOffset + u64(first - kOtpFirst) * kPageBytes);
    }
    u8* page(u32 i) { return data.data() + i * kPageBytes; }
    std::vector<u8> data;
    ImagePageInfo info;
};

std::vector<u8> Pattern(u32 seed) {
    std::vector<u8> p(kPageBytes);
    for (u32 i = 0; i < kPageBytes; ++i) p[i] = u8((i * 7 + seed * 13 + (i >> 8)) & 0xFF);
    return p;
}

class OtpTest : public HostFixture {
protected:
    OtpTest() {
        registerHost();
        host.setValue("Bad block handling type", 1);
        LM_Phapi::SetGangSktMode(0xF);
    }
    ~OtpTest() override {
        if (spy) board->unmap(spy.get());
        ZLAlgorithm::AlgorithmDestruct(root);
    }
    StdNand_MT29FOTP* start(bool featureMode) {
        if (featureMode) host.setValue("MT29FCMD", 1);
        root = AlgoCreate();
        root->ProgApiPtrSet(&host);
        EXPECT_TRUE(host.callVoid([&] { root->Initialize(); }));
        spy = std::make_unique<CommandSpy>(*board);
        board->map(sim::amap::kPortBase, sim::amap::kPortSize, spy.get());
        return dynamic_cast<StdNand_MT29FOTP*>(root);
    }
    sim::NandPart& part(int s) { return board->part(u32(s)); }
    // One OTP sector's window holding page p, programmed on every socket.
    Window programmed(StdNand_MT29FOTP* nand, u32 sector, const std::vector<u8>& p) {
        Window w = Window::otp(sector, 1);
        std::copy(p.begin(), p.end(), w.page(0));
        EXPECT_EQ(host.call([&] { return nand->ProgramOTP(w.info); }), 0);
        return w;
    }
    // Programs page p, its byte at changed to value, into one OTP sector on the sockets of mask only.
    void programOn(StdNand_MT29FOTP* nand, u32 sector, const std::vector<u8>& p, u16 mask, u32 at, u8 value) {
        Window w = Window::otp(sector, 1);
        std::copy(p.begin(), p.end(), w.page(0));
        w.page(0)[at] = value;
        LM_Phapi::SetGangSktMode(mask);
        ASSERT_EQ(host.call([&] { return nand->ProgramOTP(w.info); }), 0);
        LM_Phapi::SetGangSktMode(0xF);
    }
    std::vector<sim::Host::Verdict> verdictsOf(DEV_OP_E op) const {
        std::vector<sim::Host::Verdict> v;
        for (const auto& x : host.verdicts())
            if (x.op == op) v.push_back(x);
        return v;
    }
    // The verdicts of op, in order: socket mask, address and value each.
    void expectVerdicts(DEV_OP_E op, const std::vector<std::array<u64, 3>>& want) const {
        const auto v = verdictsOf(op);
        ASSERT_EQ(v.size(), want.size());
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_EQ((std::array<u64, 3>{v[i].mask, v[i].address, v[i].value}), want[i]) << i;
    }
    void expectClean() {
        EXPECT_TRUE(board->protocolViolations().empty())
            << (board->protocolViolations().empty() ? "" : board->protocolViolations().front());
        // Failed sockets leave the gang cycles, and so stay as they are.
        const u16 inJob = u16(board->fpga().sktModeCtrl() >> 12);
        for (int s = 0; s < 4; ++s) {
            if (inJob & (1u << s)) {
                EXPECT_FALSE(part(s).otpMode()) << s;
            }
        }
    }

    ZLAlgorithm* root = nullptr;
    std::unique_ptr<CommandSpy> spy;
};

class OtpCommandSetTest : public OtpTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OtpCommandSetTest, ProgramVerifyReadAndBlankCheckOnFourSockets) {
    const bool featureMode = GetParam();
    StdNand_MT29FOTP* nand = start(featureMode);
    ASSERT_NE(nand, nullptr);

    EXPECT_EQ(nand->BlankCheckOTP(), 0);
    EXPECT_TRUE(host.verdicts().empty());

    // Sectors 0x1000 and 0x1001 are OTP pages 2 and 3 of block 0.
    Window w = Window::otp(0x1000, 2);
    const auto p0 = Pattern(1), p1 = Pattern(2);
    std::copy(p0.begin(), p0.end(), w.page(0));
    std::copy(p1.begin(), p1.end(), w.page(1));
    ASSERT_EQ(host.call([&] { return nand->ProgramOTP(w.info); }), 0);
    EXPECT_TRUE(host.verdicts().empty());
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(part(s).readOtpPage(2), p0) << s;
        EXPECT_EQ(part(s).readOtpPage(3), p1) << s;
        EXPECT_EQ(part(s).readOtpPage(4), std::vector<u8>(kPageBytes, 0xFF)) << s;
        EXPECT_EQ(part(s).page(2), nullptr) << s;  // the main array is untouched
    }
    // The command set: SET FEATURES with normal page commands, or the legacy OTP commands.
    EXPECT_EQ(spy->sent(0xEF), featureMode);
    EXPECT_EQ(spy->sent(0x80), featureMode);
    EXPECT_EQ(spy->sent(0xA0), !featureMode);
    expectClean();

    EXPECT_EQ(host.call([&] { return nand->VerifyOTP(w.info); }), 0);
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_EQ(spy->sent(0x00), featureMode);
    EXPECT_EQ(spy->sent(0xAF), !featureMode);

    // Each socket reads back its own pages through the single-socket port.
    for (u16 n = 1; n <= 4; ++n) {
        LM_Phapi::SetSingleSktMode(n);
        Window r = Window::otp(0x1000, 2);
        ASSERT_EQ(host.call([&] { return nand->ReadOTP(r.info); }), 0);
        EXPECT_TRUE(std::equal(p0.begin(), p0.end(), r.page(0))) << n;
        EXPECT_TRUE(std::equal(p1.begin(), p1.end(), r.page(1))) << n;
    }
    LM_Phapi::SetGangSktMode(0xF);

    // Blank check of a programmed page fails every socket at its first word.
    host.selectDefault(1, false);
    host.select(1, 0x1005, true);
    EXPECT_EQ(nand->BlankCheckOTP(), 0);
    host.select(1, 0x1001, true);
    EXPECT_EQ(nand->BlankCheckOTP(), 3);
    const auto bc = verdictsOf(AlgorithmTypes::BLANK_CHECK);
    ASSERT_EQ(bc.size(), 1u);
    EXPECT_EQ(bc[0].mask, 0xFu);
    const u32 firstNotFF = u32(std::find_if(p1.begin(), p1.end(), [](u8 b) { return b != 0xFF; }) - p1.begin());
    EXPECT_EQ(bc[0].address, 3u + firstNotFF);
    EXPECT_EQ(bc[0].value, 0xFFFFu);
    expectClean();
}

TEST_F(OtpTest, TheHostsProgramVerifyAndReadFinishWithTheOtpPagesOfTheirWindow) {
    StdNand_MT29FOTP* nand = start(true);
    ASSERT_TRUE(host.callVoid([&] { root->PowerUp(); }));
    Window w = Window::otp(0x1004, 2);
    const auto p0 = Pattern(8), p1 = Pattern(9);
    std::copy(p0.begin(), p0.end(), w.page(0));
    std::copy(p1.begin(), p1.end(), w.page(1));
    AlgImagePaging* paged = nand;
    ASSERT_EQ(host.call([&] { return paged->Program(w.info); }), 0);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(part(s).readOtpPage(6), p0) << s;
        EXPECT_EQ(part(s).readOtpPage(7), p1) << s;
        EXPECT_EQ(part(s).storedPages(), 0u) << s;  // no block page was written
    }
    EXPECT_EQ(host.call([&] { return paged->Verify(w.info); }), 0);
    LM_Phapi::SetSingleSktMode(3);
    Window r = Window::otp(0x1004, 2);
    EXPECT_EQ(host.call([&] { return paged->Read(r.info); }), 0);
    EXPECT_EQ(r.data, w.data);
    EXPECT_TRUE(host.verdicts().empty());
    expectClean();
}

INSTANTIATE_TEST_SUITE_P(CommandSets, OtpCommandSetTest, ::testing::Bool(),
                         [](const auto& i) { return i.param ? "FeatureMode" : "LegacyCommands"; });

TEST_F(OtpTest, VerifyFailsOnlyTheSocketsThatDifferAtTheirFirstDifferentWord) {
    StdNand_MT29FOTP* nand = start(true);
    const auto p = Pattern(5);
    Window w = programmed(nand, 0x1003, p);

    // Sockets of mask bits 1 and 2 get one more zero bit at byte 100.
    ASSERT_NE(u8(p[100] & 0x7E), p[100]);
    programOn(nand, 0x1003, p, 0x6, 100, u8(p[100] & 0x7E));

    EXPECT_EQ(host.call([&] { return nand->VerifyOTP(w.info); }), 0);  // two sockets are left
    const auto v = verdictsOf(AlgorithmTypes::VERIFY);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].mask, 0x6u);
    EXPECT_EQ(v[0].address, 5u + 100u);  // block 0, page 5, word 100
    EXPECT_EQ(v[0].value, p[100]);

    // With every remaining socket failing, the verify fails.
    host.clearVerdicts();
    w.page(0)[0] ^= 0x01;
    EXPECT_EQ(host.call([&] { return nand->VerifyOTP(w.info); }), 11);
    ASSERT_EQ(verdictsOf(AlgorithmTypes::VERIFY).size(), 1u);
    EXPECT_EQ(verdictsOf(AlgorithmTypes::VERIFY)[0].mask, 0x9u);
    expectClean();
}

// Sockets failed at one word leave the compare; the others go on to the
// page's end, where a later word fails another socket.
TEST_F(OtpTest, VerifyGoesOnAfterAWordThatFailsSomeSockets) {
    StdNand_MT29FOTP* nand = start(true);
    const auto p = Pattern(9);
    Window w = programmed(nand, 0x1003, p);
    // One more zero bit: mask bit 0 at byte 10, mask bit 2 at byte 3000.
    for (const auto& [mask, at] : {std::pair<u16, u32>{0x1, 10}, {0x4, 3000}}) {
        ASSERT_NE(p[at], 0);
        programOn(nand, 0x1003, p, mask, at, u8(p[at] & (p[at] - 1)));
    }

    EXPECT_EQ(host.call([&] { return nand->VerifyOTP(w.info); }), 0);  // two sockets are left
    // Block 0, page 5, words 10 and 3000.
    expectVerdicts(AlgorithmTypes::VERIFY, {{0x1, 5 + 10, p[10]}, {0x4, 5 + 3000, p[3000]}});
    expectClean();
}

TEST_F(OtpTest, BlankCheckGoesOnAfterAWordThatFailsSomeSockets) {
    StdNand_MT29FOTP* nand = start(true);
    // A zero byte: mask bit 1 at byte 7, mask bit 3 at byte 4000 of OTP page 4 (page 6 of block 0).
    for (const auto& [mask, at] : {std::pair<u16, u32>{0x2, 7}, {0x8, 4000}})
        programOn(nand, 0x1004, std::vector<u8>(kPageBytes, 0xFF), mask, at, 0x00);

    host.selectDefault(1, false);
    host.select(1, 0x1004, true);
    EXPECT_EQ(nand->BlankCheckOTP(), 0);  // two sockets are left
    expectVerdicts(AlgorithmTypes::BLANK_CHECK, {{0x2, 6 + 7, 0xFFFF}, {0x8, 6 + 4000, 0xFFFF}});
    expectClean();
}

TEST_F(OtpTest, WindowsSelectTheirOwnOtpPagesOnly) {
    StdNand_MT29FOTP* nand = start(true);
    // A window of blocks only touches no OTP page.
    Window blocks(0, 4096, kPageBytes, 0);
    std::fill(blocks.data.begin(), blocks.data.end(), 0x00);
    EXPECT_EQ(host.call([&] { return nand->ProgramOTP(blocks.info); }), 0);
    // A sector the host deselected is left alone.
    Window w = Window::otp(0x101C, 2);
    std::fill(w.data.begin(), w.data.end(), 0x5A);
    host.select(1, 0x101C, false);
    EXPECT_EQ(host.call([&] { return nand->ProgramOTP(w.info); }), 0);
    for (int s = 0; s < 4; ++s) {
        for (u32 page = 0; page < 31; ++page)
            EXPECT_EQ(part(s).readOtpPage(page), std::vector<u8>(kPageBytes, 0xFF)) << s << " " << page;
        EXPECT_EQ(part(s).readOtpPage(31), std::vector<u8>(kPageBytes, 0x5A)) << s;
    }
    expectClean();
}

TEST_F(OtpTest, AnOtpPageOutsideTheWindowIsRefusedBeforeItIsTouched) {
    StdNand_MT29FOTP* nand = start(true);
    // Two sectors, but bytes for one and a half pages: the second page does not fit.
    Window w(0x1000, 2, kPageBytes + kPageBytes / 2, kOtpImageOffset);
    std::fill(w.data.begin(), w.data.end(), 0x00);
    EXPECT_EQ(host.call([&] { return nand->ProgramOTP(w.info); }), std::nullopt);
    EXPECT_EQ(host.errors().back().code, 40u);
    EXPECT_EQ(part(0).readOtpPage(2), std::vector<u8>(kPageBytes, 0x00));
    EXPECT_EQ(part(0).readOtpPage(3), std::vector<u8>(kPageBytes, 0xFF));
    EXPECT_EQ(host.call([&] { return nand->VerifyOTP(w.info); }), std::nullopt);
    EXPECT_EQ(host.errors().back().code, 40u);
    EXPECT_EQ(host.call([&] { return nand->ReadOTP(w.info); }), std::nullopt);
    EXPECT_EQ(host.errors().back().code, 40u);
    EXPECT_EQ(w.data[kPageBytes + kPageBytes / 2 - 1], 0x00);
    // A block window that reaches into the OTP sectors holds none of their bytes.
    Window all(4000, 4126 - 4000, 4 * kPageBytes, u64(4000) * 64 * kPageBytes);
    EXPECT_EQ(host.call([&] { return nand->ReadOTP(all.info); }), std::nullopt);
    EXPECT_EQ(host.errors().back().code, 40u);
    expectClean();  // OTP mode was left before the error
}

TEST_P(OtpCommandSetTest, ProtectLocksOnceAndLaterOtpProgramsFail) {
    StdNand_MT29FOTP* nand = start(GetParam());
    // No OTP sector selected for protection: nothing happens.
    host.selectDefault(2, false);
    EXPECT_EQ(host.call([&] { return root->Protect(); }), 0);
    EXPECT_FALSE(part(0).otpLocked());
    EXPECT_FALSE(spy->sent(0x10));

    host.select(2, 0x1003, true);
    host.select(2, 0x1007, true);
    EXPECT_EQ(host.call([&] { return root->Protect(); }), 0);
    EXPECT_EQ(std::count(spy->commands.begin(), spy->commands.end(), u8(0x10)), 1);  // locked once
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(part(s).otpLocked()) << s;
    EXPECT_TRUE(host.verdicts().empty());
    expectClean();

    Window w = Window::otp(0x1000, 1);
    std::fill(w.data.begin(), w.data.end(), 0x00);
    EXPECT_EQ(host.call([&] { return nand->ProgramOTP(w.info); }), 6);
    const auto v = verdictsOf(AlgorithmTypes::PROGRAM);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].mask, 0xFu);
    EXPECT_EQ(v[0].address, 2u);  // block 0, page 2: the page refused
    EXPECT_EQ(v[0].value, 0xE0u);
    EXPECT_TRUE(host.logContains("MT29OTP pages are protected."));
    EXPECT_EQ(part(0).readOtpPage(2), std::vector<u8>(kPageBytes, 0xFF));
    expectClean();
}

// A write-protected part ignores the lock: its status shows the protection,
// and the socket fails the protect.
TEST_P(OtpCommandSetTest, ALockAWriteProtectedPartIgnoredFailsThatSocket) {
    start(GetParam());
    host.selectDefault(2, true);
    part(2).setWriteProtect(true);
    EXPECT_EQ(host.call([&] { return root->Protect(); }), 0);  // three sockets are left
    ASSERT_EQ(host.verdicts().size(), 1u);
    EXPECT_EQ(host.verdicts()[0].op, AlgorithmTypes::PROTECT);
    EXPECT_EQ(host.verdicts()[0].mask, 0x4u);
    EXPECT_FALSE(part(2).otpLocked());
    for (int s : {0, 1, 3}) EXPECT_TRUE(part(s).otpLocked()) << s;
    EXPECT_FALSE(host.logContains("MT29OTP pages are protected."));
}

TEST_F(OtpTest, ASecondLockFailsTheSocketsWithTheProtectVerdict) {
    start(false);
    host.selectDefault(2, true);
    part(1).lockOtp();
    EXPECT_EQ(host.call([&] { return root->Protect(); }), 0);  // three sockets are left
    ASSERT_EQ(host.verdicts().size(), 1u);
    EXPECT_EQ(host.verdicts()[0].op, AlgorithmTypes::PROTECT);
    EXPECT_EQ(host.verdicts()[0].mask, 0x2u);
    host.clearVerdicts();
    LM_Phapi::SetGangSktMode(0xF);
    for (u32 s = 1; s <= 4; ++s) host.DutStateSet(1, s);
    EXPECT_EQ(host.call([&] { return root->Protect(); }), 7);
}

TEST_F(OtpTest, ForcedBlankCheckCoversEveryOtpPage) {
    host.setValue("Force OTP Blank Check", 1);
    StdNand_MT29FOTP* nand = start(true);
    host.selectDefault(1, false);
    EXPECT_EQ(nand->BlankCheckOTP(), 0);
    // The last OTP page (31) is not blank on socket bit 3 only.
    LM_Phapi::SetGangSktMode(0x8);
    Window w = Window::otp(0x101D, 1);
    w.data.back() = 0x7F;
    host.select(1, 0x101D, true);
    ASSERT_EQ(host.call([&] { return nand->ProgramOTP(w.info); }), 0);
    host.selectDefault(1, false);
    host.select(1, 0x101D, false);
    LM_Phapi::SetGangSktMode(0xF);
    EXPECT_EQ(nand->BlankCheckOTP(), 0);
    const auto v = verdictsOf(AlgorithmTypes::BLANK_CHECK);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].mask, 0x8u);
    EXPECT_EQ(v[0].address, 31u + kPageBytes - 1);
    expectClean();
}

TEST_F(OtpTest, UniqueIdIsPostedOncePerSocketThatIsOn) {
    StdNand_MT29FOTP* nand = start(false);
    host.DutStateSet(4, 2);  // socket 2 (mask bit 2) is off
    EXPECT_EQ(nand->ReadUniqueID(), 0);
    std::vector<std::string> lines;
    for (const auto& l : host.eventLog())
        if (l.find("Unique ID") != std::string::npos) lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u);
    for (int s : {0, 1, 3}) {
        const auto& id = part(s).uniqueId();
        char want[256];
        std::snprintf(want, sizeof want,
                      "Skt %d - Copy 0 - Unique ID: %X, %X, %X, %X, %X, %X, %X, %X, %X, %X, %X, %X, %X, %X, %X, %X\n",
                      4 - s, id[0], id[1], id[2], id[3], id[4], id[5], id[6], id[7], id[8], id[9], id[10], id[11],
                      id[12], id[13], id[14], id[15]);
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
    }
}

}  // namespace

namespace {

// The generic page loop of StdNand over a table of two OTP pages whose reads
// end with 0x30 and programs with 0x10; the parts are put in OTP mode beforehand.
// The loop waits a fixed 5 us for read data, so the parts here read that fast.
TEST_F(OtpTest, GenericPageLoopFollowsTheOtpTable) {
    sim::BoardConfig cfg;
    cfg.part.timing.readNs = 4000;
    useBoard(std::make_unique<sim::Board>(cfg));
    LM_Phapi::SetGangSktMode(0xF);
    NAND_OTP_SECTOR sectors[2] = {{0x1000, 0, 2, 0}, {0x1001, 0, 3, 0}};
    NAND_OTP_Info table{};
    table.num_otp_sectors = 2;
    table.otp_flags = 3;
    table.otp_rd_end_cmd = 0x30;
    table.otp_pg_end_cmd = 0x10;
    table.otp_sectors_p = sectors;
    StdNand* nand = StdNand::CreateObj(&_parms, _pins, IntPellSectorGroups, &alg_params, &table, nullptr, nullptr,
                                       AlgorithmTypes::ALGO_STDNAND_PAGED, 0, 0, 0, 0, 0, false);
    root = nand;
    root->ProgApiPtrSet(&host);
    ASSERT_TRUE(host.callVoid([&] { root->Initialize(); }));
    for (int s = 0; s < 4; ++s) {
        part(s).command(0xEF);
        part(s).address(0x90);
        for (u16 v : {1, 0, 0, 0}) part(s).dataIn(v);
    }
    ose::VirtualClock::instance().advanceNs(10000);

    Window w = Window::otp(0x1000, 2);
    const auto p0 = Pattern(3), p1 = Pattern(4);
    std::copy(p0.begin(), p0.end(), w.page(0));
    std::copy(p1.begin(), p1.end(), w.page(1));
    ASSERT_EQ(host.call([&] { return nand->ProgramOTP(w.info); }), 0);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(part(s).readOtpPage(2), p0) << s;
        EXPECT_EQ(part(s).readOtpPage(3), p1) << s;
    }
    EXPECT_EQ(host.call([&] { return nand->VerifyOTP(w.info); }), 0);
    LM_Phapi::SetSingleSktMode(2);
    Window r = Window::otp(0x1000, 2);
    ASSERT_EQ(host.call([&] { return nand->ReadOTP(r.info); }), 0);
    EXPECT_EQ(r.data, w.data);
    LM_Phapi::SetGangSktMode(0xF);
    EXPECT_TRUE(host.verdicts().empty());

    w.page(1)[7] ^= 0x10;
    EXPECT_EQ(host.call([&] { return nand->VerifyOTP(w.info); }), 11);
    ASSERT_EQ(host.verdicts().size(), 1u);
    EXPECT_EQ(host.verdicts()[0].address, 3u + 7u);
    EXPECT_EQ(host.call([&] { return root->Protect(); }), 0);  // no lock in the generic loop
    EXPECT_FALSE(part(0).otpLocked());
    EXPECT_TRUE(board->protocolViolations().empty());
}

}  // namespace
