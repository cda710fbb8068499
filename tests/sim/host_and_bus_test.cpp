// The simulated host and the register layer the algorithm runs on.
#include <cstring>
#include <vector>

#include "HostFixture.h"
#include "address_map.h"
#include "byteorder.h"

using testkit::HostFixture;
namespace amap = sim::amap;

TEST_F(HostFixture, RegisterPointersReadAndWriteThroughTheBus) {
    hw::Reg<u16> ctrl(amap::kSktModeCtrl);
    *ctrl = 0x1234;
    *ctrl |= 0x8000;
    *ctrl &= 0xFF0F;
    *ctrl ^= 0x0001;
    EXPECT_EQ(u16(*ctrl), 0x9205);
    hw::Reg<u32> regs(amap::fpgaHostReg(0));
    regs[3] = 0xCAFEF00D;
    EXPECT_EQ((regs + 3).addr(), amap::fpgaHostReg(3));
    EXPECT_EQ(u32(*(regs + 3)), 0xCAFEF00Du);
    // A 16-bit view of a word register sees its big-endian halves.
    EXPECT_EQ(u16(*regs.as<u16>().operator+(6)), 0xCAFE);
    EXPECT_EQ((hw::Reg<u32>(0xFA40ABCD).addr() & 0xFFFF0000u), 0xFA400000u);
    EXPECT_TRUE(board->violations().empty());
    (void)hw::read<u8>(0x10);
    ASSERT_EQ(board->violations().size(), 1u);
    EXPECT_EQ(board->violations()[0], "r8 0x00000010");
}

TEST_F(HostFixture, ByteOrderHelpersProduceTheStatedBytes) {
    u8 b[8];
    bo::store_be32(b, 0x11223344);
    EXPECT_EQ(std::memcmp(b, "\x11\x22\x33\x44", 4), 0);
    bo::store_le32(b, 0x11223344);
    EXPECT_EQ(std::memcmp(b, "\x44\x33\x22\x11", 4), 0);
    bo::store_be64(b, 0x0102030405060708ull);
    EXPECT_EQ(bo::load_be64(b), 0x0102030405060708ull);
    EXPECT_EQ(bo::load_le64(b), 0x0807060504030201ull);
    EXPECT_EQ(bo::load_be16(b), 0x0102);
    EXPECT_EQ(bo::load_le16(b), 0x0201);
    EXPECT_EQ(bo::bswap32(0xA1B2C3D4), 0xD4C3B2A1u);
}

TEST_F(HostFixture, HostSettingsAndDataBuffers) {
    host.setValue("Bad block handling type", 1);
    host.setString("name", "abc");
    host.setData("table", {1, 2, 3});
    u32 v = 0;
    EXPECT_EQ(host.SFValueGet("Bad block handling type", &v), 1);
    EXPECT_EQ(v, 1u);
    v = 7;
    EXPECT_EQ(host.SFValueGet("absent", &v), 0);
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(host.SFValueGet("name", &v), 0);  // a text is not a number
    void* p = nullptr;
    ASSERT_EQ(host.SFDataGet("name", &p), 4);  // the text and its end
    EXPECT_STREQ(static_cast<char*>(p), "abc");
    host.MemFree(p);
    ASSERT_EQ(host.SFDataGet("table", &p), 3);
    EXPECT_EQ(std::memcmp(p, "\x01\x02\x03", 3), 0);
    host.MemFree(p);
    EXPECT_EQ(host.liveAllocations(), 0u);
    EXPECT_TRUE(host.memoryErrors().empty());
}

TEST_F(HostFixture, HostMemoryAccountingFindsLeaksDoubleFreesAndInjectsFailure) {
    void* a = host.MemAlloc(10);
    void* b = host.MemAlloc(20);
    EXPECT_EQ(host.liveAllocations(), 2u);
    EXPECT_EQ(host.liveBytes(), 30u);
    host.MemFree(a);
    host.MemFree(a);
    EXPECT_EQ(host.memoryErrors().size(), 1u);
    host.failAllocAt(2);
    void* c = host.MemAlloc(1);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(host.MemAlloc(1), nullptr);
    host.MemFree(b);
    host.MemFree(c);
    EXPECT_EQ(host.liveAllocations(), 0u);
}

TEST_F(HostFixture, FailedSocketsLeaveTheJob) {
    EXPECT_EQ(host.SocketFailSet(AlgorithmTypes::READ, 0x2, 0, 1), 1);
    EXPECT_EQ(hw::read<u16>(amap::kSktModeCtrl) & 0xF000, 0xD000);
    EXPECT_EQ(host.DutStateGet(3), 0u);  // mask bit 1 is socket 3 to the user
    EXPECT_EQ(host.DutStateGet(4), 1u);
    EXPECT_EQ(host.SocketFailSet(AlgorithmTypes::PROGRAM, 0xD, 0x1234, 0), 0);
    ASSERT_TRUE(host.socketVerdict(0));
    EXPECT_EQ(host.socketVerdict(0)->op, AlgorithmTypes::PROGRAM);
    EXPECT_EQ(host.socketVerdict(0)->address, 0x1234u);
    EXPECT_EQ(host.socketVerdict(1)->op, AlgorithmTypes::READ);
}

TEST_F(HostFixture, HostImageReadsCopyIntoAPresetBuffer) {
    sim::Host::Bytes img(100);
    for (size_t i = 0; i < img.size(); ++i) img[i] = u8(i);
    host.setImage(img);
    u8 buf[16] = {};
    u8* p = buf;
    EXPECT_EQ(host.ImageBufGet(90, &p, 16), 10u);
    EXPECT_EQ(p, buf);
    EXPECT_EQ(buf[0], 90);
    EXPECT_EQ(buf[9], 99);
    u8* q = nullptr;
    EXPECT_EQ(host.ImageBufGet(4, &q, 4), 4u);
    EXPECT_EQ(q[0], 4);
    EXPECT_EQ(host.ImageBufGet(200, &q, 4), 0u);
}

TEST_F(HostFixture, HostBlockSelectionWithCommit) {
    host.selectDefault(1, false);
    host.select(1, 7, true);
    EXPECT_EQ(host.BlockEnableGet(1, 7), 1);
    EXPECT_EQ(host.BlockEnableGet(1, 8), 0);
    EXPECT_EQ(host.BlockEnableGet(0, 8), 1);
    host.BlockEnableSet(1, 8, 1);
    EXPECT_TRUE(host.uncommittedSets());
    host.BlockEnableCommit();
    EXPECT_FALSE(host.uncommittedSets());
    EXPECT_EQ(host.BlockEnableGet(1, 8), 1);
    EXPECT_EQ(host.commits(), 1u);
}

// Blocks set on or off keep the last setting, wherever they lie (a part's
// blocks, its OTP sectors, any number the module names, of any kind); blocks
// never set, below or between set ones, follow their kind's default.
TEST_F(HostFixture, HostBlockSelectionKeepsEveryBlocksLastSetting) {
    host.selectDefault(2, false);
    host.selectDefault(7, false);
    const struct {
        u32 kind, block;
        bool on;
    } sets[] = {{1, 4100, false},  {1, 0xFFFFFFFFu, false}, {1, 70000, false}, {1, 70000, true}, {2, 3, true},
                {2, 0x1001, true}, {2, 0x1001, false},      {0, 65535, false}, {7, 5, true},     {7, 70000, true}};
    for (const auto& s : sets) host.BlockEnableSet(s.kind, s.block, s.on);
    const struct {
        u32 kind, block;
        int want;
    } asks[] = {{1, 4100, 0}, {1, 0xFFFFFFFFu, 0}, {1, 70000, 1}, {1, 4099, 1},   {1, 0, 1},     {1, 65536, 1},
                {2, 3, 1},    {2, 0x1001, 0},      {2, 2, 0},     {2, 0x1002, 0}, {0, 65535, 0}, {0, 65534, 1},
                {3, 4100, 1}, {7, 5, 1},           {7, 6, 0},     {7, 70000, 1},  {7, 70001, 0}};
    for (const auto& a : asks) EXPECT_EQ(host.BlockEnableGet(a.kind, a.block), a.want) << a.kind << " " << a.block;
}

TEST_F(HostFixture, HostStopRequestIsScriptable) {
    host.stopAtPoll(3);
    EXPECT_EQ(host.SysEvtChk(), 0);
    EXPECT_EQ(host.SysEvtChk(), 0);
    EXPECT_NE(host.SysEvtChk(), 0);
    EXPECT_NE(host.SysEvtChk(), 0);
}

// The host checks every program or verify window it hands out when the call
// ends: a window the module changed is an error of the run; one it left alone
// is forgotten with the call.
TEST(SimHost, AWindowTheModuleChangedIsAnErrorOfTheRun) {
    sim::Host host;
    std::vector<u8> data(3 * 4320 + 5, 0x5A);
    ImagePageInfo w{};
    w.beg_data_p = data.data();
    w.end_data_p = data.data() + data.size() - 1;
    w.beg_sector = 7;
    w.num_sectors = 3;

    host.watchWindow(w);
    EXPECT_TRUE(host.callVoid([&] { (void)data[100]; }));
    EXPECT_TRUE(host.windowErrors().empty());
    data[0] = 0;  // after its call: no longer watched
    host.checkWindows();
    EXPECT_TRUE(host.windowErrors().empty());

    // The last byte, in a call that raises.
    host.watchWindow(w);
    EXPECT_FALSE(host.callVoid([&] {
        data.back() ^= 1;
        host.ExceptionThrow(40, 1, "..\\test", nullptr);
    }));
    ASSERT_EQ(host.windowErrors().size(), 1u);
    EXPECT_EQ(host.windowErrors()[0], "the module changed the image window of blocks from 7 (12965 bytes)");

    host.watchWindow(w);
    EXPECT_EQ(host.call([&] { return ++data[6000], 0; }), 0);
    EXPECT_EQ(host.windowErrors().size(), 2u);
}
