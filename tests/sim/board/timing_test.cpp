// The part's busy times on the virtual clock, driven through the gang port: a
// program takes tPROG from its confirm, which follows the page's data cycles,
// an erase tBERS from its confirm, a read tR from its confirm. Every port
// cycle takes its 50 ns, data cycles too; status polls see the part busy until
// the busy time is over and ready from then on.
#include <functional>

#include "BoardBus.h"

namespace boardtest {
namespace {

constexpr u64 kCycleNs = sim::Fpga::kBusCycleNs;
constexpr u32 kPage = 4096 + 224;
const sim::NandTiming kTimes;

struct OpTiming {
    const char* name;
    u64 cyclesToConfirm;  // port cycles from the first to the confirm, both counted
    u64 busyNs;
    std::function<void(Bus&, const std::array<u32, 4>&)> issue;
};

class PartTiming : public BoardTest, public ::testing::WithParamInterface<OpTiming> {};

TEST_P(PartTiming, BusyFromTheConfirmForItsTimeAndPollsSeeIt) {
    const OpTiming& op = GetParam();
    build(small());
    const std::array<u32, 4> rows = {2 * 64 + 1, 2 * 64 + 1, 3 * 64 + 7, 5 * 64};
    ose::VirtualClock& clock = ose::VirtualClock::instance();
    const u64 t0 = clock.nowNs();
    op.issue(bus, rows);
    const u64 readyAt = t0 + op.cyclesToConfirm * kCycleNs + op.busyNs;
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(board->part(s).readyAtNs(), readyAt) << op.name << " socket " << s;
    ASSERT_LT(clock.nowNs() + kCycleNs + sim::Fpga::kPollNs, readyAt);
    // 70 (one cycle), then a poll of a busy part (kPollNs) ends 1 ns before ready.
    clock.set(readyAt - 1 - kCycleNs - sim::Fpga::kPollNs);
    u16 flags = 0;
    EXPECT_EQ(bus.poll(0x40, 0x40, 1, &flags), -1) << op.name;
    EXPECT_EQ(flags, 0xF);
    EXPECT_EQ(clock.nowNs(), readyAt - 1);
    EXPECT_EQ(*bus.gang, 0) << op.name;  // the next poll sees every part ready
    EXPECT_TRUE(board->protocolViolations().empty());
}

INSTANTIATE_TEST_SUITE_P(Operations, PartTiming,
                         ::testing::Values(
                             // 80, two column and three row cycles, the page's data, 10: tPROG.
                             OpTiming{"program", 1 + 5 + kPage + 1, kTimes.programNs,
                                      [](Bus& bus, const std::array<u32, 4>& rows) {
                                          std::vector<u8> data(kPage);
                                          for (u32 i = 0; i < kPage; ++i) data[i] = u8(i * 13);
                                          bus.program(rows, data);
                                      }},
                             // 60, three row cycles, D0: tBERS.
                             OpTiming{"erase", 1 + 3 + 1, kTimes.eraseNs,
                                      [](Bus& bus, const std::array<u32, 4>& rows) {
                                          bus.cmd(0x60);
                                          bus.rowAddr(rows);
                                          bus.cmd(0xD0);
                                      }},
                             // 00, five address cycles, 30: tR.
                             OpTiming{"read", 1 + 5 + 1, kTimes.readNs,
                                      [](Bus& bus, const std::array<u32, 4>& rows) {
                                          bus.cmd(0x00);
                                          bus.pageAddr(rows);
                                          bus.cmd(0x30);
                                      }}),
                         [](const auto& i) { return std::string(i.param.name); });

// Data cycles that run through the gang port in a stream leave each part's
// column where the cycles one by one would: per-socket cycles, single-socket
// reads and direct calls in between see and move the same columns.
TEST_F(BoardTest, StreamedDataCyclesKeepEachPartsColumnWhateverComesBetween) {
    build(small());
    const std::array<u32, 4> rows = {4 * 64 + 2, 4 * 64 + 2, 6 * 64 + 2, 7 * 64 + 9};
    const auto data = pattern(kPage, 5);
    bus.cmd(0x80);
    bus.pageAddr(rows);
    for (u32 i = 0; i < 10; ++i) *bus.gang = data[i];
    bus.eachCycle({0x11, 0x22, 0x33, 0x44}, false);  // byte 10: each socket its own
    for (u32 i = 11; i < kPage; ++i) *bus.gang = data[i];
    bus.cmd(0x10);
    EXPECT_EQ(bus.passFlags(), 0);
    for (u32 s = 0; s < 4; ++s) {
        auto want = data;
        want[10] = u8(0x11 * (s + 1));
        EXPECT_EQ(board->part(s).readPage(rows[s]), want) << s;
    }

    bus.readPage(rows);
    *bus.cmpMask = 0xFF00;
    for (u32 i = 0; i < 100; ++i) {
        *bus.cmpData = data[i];
        EXPECT_EQ(*bus.gang, i == 10 ? 0xF : 0) << i;
    }
    // Socket 2 alone on the single-socket port: bytes 100 and 101.
    *bus.sktMode = u16((*bus.sktMode & ~0x300u) | (2u << 8));
    EXPECT_EQ(*bus.single, data[100]);
    EXPECT_EQ(*bus.single, data[101]);
    // Socket 3 through the part itself: byte 100.
    EXPECT_EQ(board->part(3).dataOut(), data[100]);
    // On the gang port sockets 0 and 1 go on at byte 100, socket 2 two and socket 3 one byte ahead.
    u16 flags = 0;
    for (u32 i = 100; i < 200; ++i) {
        *bus.cmpData = data[i];
        flags = u16(flags | (*bus.gang & 0x3u));
        EXPECT_EQ(*bus.readBack[2], data[i + 2]) << i;
        EXPECT_EQ(*bus.readBack[3], data[i + 1]) << i;
    }
    EXPECT_EQ(flags, 0);
    EXPECT_TRUE(board->protocolViolations().empty());
}

}  // namespace
}  // namespace boardtest
