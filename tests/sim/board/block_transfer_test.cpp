// The bus's block transfers (data runs, compare runs, read runs, scans,
// status polls, word blocks into the page RAM, polls of the state machine) on
// the board against the same accesses one at a time: each case runs once with the
// board serving the runs on its decoded fast paths and once through a bus that
// hands the board single accesses only (hw::Bus's own definition of each run),
// each decoded through its region table. Parts, virtual time,
// port cycles, accesses, read-back registers, protocol violations and what
// the runs return must agree.
#include <algorithm>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "BoardBus.h"
#include "SingleAccessBus.h"
#include "StateMachine.h"

namespace boardtest {
namespace {

using OneAtATime = testkit::SingleAccessBus;

constexpr u32 kPage = 4096 + 224;
constexpr u64 kStartNs = 5'000'000;
const std::array<u32, 4> kRows = {64 + 3, 64 + 3, 2 * 64, 5 * 64 + 63};

// What a case leaves: its own record (run results) and the board's state.
struct Outcome {
    std::vector<u64> record;
    u64 ns = 0, cycles = 0, accesses = 0, cmp = 0;
    std::array<u16, 4> readBack{};
    std::array<u64, 4> readyAt{}, beyondEnd{};
    std::array<std::vector<u8>, 4> pages;
    std::vector<std::string> violations;
};

struct RunCase {
    const char* name;
    std::function<void(sim::Board&)> setUp;  // faults, stored pages (no bus cycles)
    std::function<void(Bus&, std::vector<u64>&)> run;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

Outcome runOn(const RunCase& c, bool blocks) {
    sim::BoardConfig cfg;
    cfg.part.geo.blocks = 64;
    sim::Board board(cfg);
    board.install();
    OneAtATime single(board);
    if (!blocks) {
        board.setDirectPaths(false);
        hw::install(&single);
    }
    ose::VirtualClock::instance().set(kStartNs);
    c.setUp(board);
    Bus bus;
    bus.legacy();
    Outcome o;
    c.run(bus, o.record);
    o.ns = ose::VirtualClock::instance().nowNs();
    o.cycles = board.busCycles();
    o.accesses = board.accessCount();
    o.cmp = *bus.cmpData;
    for (u32 s = 0; s < 4; ++s) {
        o.readBack[s] = *bus.readBack[s];
        o.readyAt[s] = board.part(s).readyAtNs();
        o.beyondEnd[s] = board.part(s).readsBeyondPageEnd();
        o.pages[s] = board.part(s).readPage(kRows[s]);
    }
    o.violations = board.protocolViolations();
    if (!blocks) hw::install(&board);
    return o;
}

// The page each socket is given: a pattern of its own, a few bytes apart.
std::vector<u8> pageOf(u32 s) {
    std::vector<u8> v(kPage);
    for (u32 i = 0; i < kPage; ++i) v[i] = u8(i * 7 + (i >> 8));
    if (s == 2) v[100] ^= 0x10;
    if (s == 3) v[kPage - 1] ^= 0x01, v[0] ^= 0x80;
    return v;
}

void storePages(sim::Board& b) {
    for (u32 s = 0; s < 4; ++s) b.part(s).writePage(kRows[s], pageOf(s));
}

// Compare cycles over expected as the bus object makes them: runs resumed
// after each flagged element; each stop is recorded.
template <class E>
void compareAll(Bus& bus, const std::vector<E>& expected, std::vector<u64>& rec) {
    for (u32 i = 0; i < expected.size();) {
        u16 f = 0;
        const u32 k = hw::compareRun(bus.cmpData, bus.gang, expected.data() + i, u32(expected.size()) - i, f);
        i += k;
        rec.push_back((u64(i) << 16) | f);
    }
}

void startRead(Bus& bus, u16 col = 0) {
    bus.cmd(0x00);
    bus.pageAddr(kRows, col);
    bus.cmd(0x30);
    bus.waitReady();
    bus.cmd(0x00);
}

void pollAll(Bus& bus, u16 expect, u16 bits, u16 mask, u32 n, u32 idle, std::vector<u64>& rec) {
    bus.cmd(0x70);
    *bus.cmpData = expect;
    *bus.cmpMask = u16(~bits);
    u16 last = 0;
    const u32 k = hw::pollRun(bus.gang, mask, n, idle, last);
    rec.push_back((u64(k) << 16) | last);
}

// The page state machine's registers and RAMs.
const hw::Reg<u32> smCtrl{sim::amap::kFpgaSmRegs}, smParam{sim::amap::kFpgaSmRegs + 4},
    smCount{sim::amap::kFpgaSmRegs + 8}, smCompQ{sim::amap::kFpgaSmRegs + 0xC}, smSwitch{sim::amap::kFpgaSmRegs + 0x10},
    ram0{sim::amap::kFpgaPageRam}, addrSet{sim::amap::kFpgaAddrRam};

// A page operation of the state machine (start bit 0x100 program, 0x200
// compare) on kRows, its address set and count written first.
void smStart(u32 startBit) {
    for (u32 k = 0; k < 5; ++k) {
        u32 w = 0;
        for (u32 n = 0; n < 4; ++n) w |= (k < 2 ? 0u : (kRows[n] >> (8 * (k - 2))) & 0xFF) << (8 * n);
        addrSet[k] = w;
    }
    *smParam = startBit == 0x100 ? 5u : 0x15u;  // five address cycles; a compare confirms with 30
    *smCount = kPage;
    *smSwitch = 1;
    *smCtrl = startBit;
}

// Polls of its control register until the status byte reads 0, at most n.
void smPoll(u32 n, std::vector<u64>& rec) {
    u32 last = 0;
    const u32 k = hw::pollRun(smCtrl, 0xFFu, n, last);
    rec.push_back((u64(k) << 32) | last);
}

void smPageOf(u32 s) {
    const std::vector<u8> p = pageOf(s);
    hw::writeWords(ram0, p.data(), kPage / 4);
}

// Mostly erased pages: every socket differs at byte 2000, socket 2 also at
// byte 100 (in bit 0 only) and socket 3 at the last byte.
void storeErasedPages(sim::Board& b) {
    for (u32 s = 0; s < 4; ++s) {
        std::vector<u8> v(kPage, 0xFF);
        v[2000] = 0x00;
        if (s == 2) v[100] = 0xFE;
        if (s == 3) v[kPage - 1] = 0x7F;
        b.part(s).writePage(kRows[s], v);
    }
}

// Gang-port scans over n reads as the blank check makes them: resumed after
// each read that flags; each stop is recorded.
void scanAll(Bus& bus, u32 n, std::vector<u64>& rec) {
    for (u32 i = 0; i < n;) {
        u16 f = 0;
        i += hw::scanRun(bus.gang, n - i, f);
        rec.push_back((u64(i) << 16) | f);
    }
}

// Single-socket reads of socket s in runs of the given lengths; the bytes are recorded.
void readRuns(Bus& bus, u32 s, std::initializer_list<u32> lengths, std::vector<u64>& rec) {
    *bus.sktMode = u16((*bus.sktMode & ~0x0300u) | (s << 8));
    for (u32 n : lengths) {
        std::vector<u8> out(n, 0xA5);
        hw::readRun(bus.single, out.data(), n);
        for (u32 i = 0; i < n; i += 8) {
            u64 w = 0;
            for (u32 k = 0; k < 8 && i + k < n; ++k) w |= u64(out[i + k]) << (8 * k);
            rec.push_back(w);
        }
    }
}

// Strobed writes as the bus object makes them: CLE 0x10, ALE 0x20 under the
// control register; per-socket address cycles through the data registers.
void strobedCmd(Bus& bus, u8 c) { hw::strobeWrite(bus.ctrl, 0x10, bus.gang, c); }

// The registers of per-socket address cycles under ALE.
hw::Bus::SocketCycles addressCycles(Bus& bus) {
    hw::Bus::SocketCycles r{};
    for (u32 n = 0; n < 4; ++n) r.data[n] = bus.data[n].addr();
    r.select = bus.sel.addr();
    r.ctrl = bus.ctrl.addr();
    r.port = bus.gang.addr();
    r.bits = 0x20;
    return r;
}

// The three row bytes of each socket's row, cycle by cycle (socket n's in cycle i at 4 i + n).
std::array<u16, 12> rowCycles(const std::array<u32, 4>& rows) {
    std::array<u16, 12> v{};
    for (u32 i = 0; i < 3; ++i)
        for (u32 n = 0; n < 4; ++n) v[4 * i + n] = u16((rows[n] >> (8 * i)) & 0xFF);
    return v;
}

void strobedPageAddr(Bus& bus, const std::array<u32, 4>& rows, u16 col) {
    hw::strobeWrite(bus.ctrl, 0x20, bus.gang, u8(col));
    hw::strobeWrite(bus.ctrl, 0x20, bus.gang, u8(col >> 8));
    hw::socketStrobeRun(addressCycles(bus), rowCycles(rows).data(), 3);
}

void recordRegs(Bus& bus, std::vector<u64>& rec) {
    rec.push_back(*bus.ctrl);
    rec.push_back(*bus.sel);
    for (auto& d : bus.data) rec.push_back(*d);
}

const RunCase kCases[] = {
    {"ProgramRunPastThePageEndThenPolls", [](sim::Board&) {},
     [](Bus& bus, std::vector<u64>& rec) {
         bus.cmd(0x80);
         bus.pageAddr(kRows, 5);
         std::vector<u8> data = pageOf(0);
         data.resize(kPage - 5 + 3);  // three cycles beyond the page end
         hw::writeRun(bus.gang, data.data(), 1000);
         hw::writeRun(bus.gang, data.data() + 1000, u32(data.size()) - 1000);
         bus.cmd(0x10);
         pollAll(bus, 0x40, 0x40, 0xFFFF, 100, 10, rec);  // times out while programming
         pollAll(bus, 0x40, 0x40, 0xFFFF, 1000, 10, rec);
         pollAll(bus, 0xC0, 0xC1, 0xFF, 5, 0, rec);
     }},
    {"WideProgramRun", [](sim::Board&) {},
     [](Bus& bus, std::vector<u64>& rec) {
         bus.cmd(0x80);
         bus.pageAddr(kRows);
         std::vector<u16> data(kPage);
         for (u32 i = 0; i < kPage; ++i) data[i] = u16(0xA500 | (i & 0xFF));
         hw::writeRun(bus.gang, data.data(), kPage);
         bus.cmd(0x10);
         pollAll(bus, 0x40, 0x40, 0xFFFF, 1000, 10, rec);
     }},
    {"CompareRunsStopAtEachFlaggedByte", storePages,
     [](Bus& bus, std::vector<u64>& rec) {
         startRead(bus);
         *bus.cmpMask = 0xFF00;
         std::vector<u8> e = pageOf(0);
         e[2000] ^= 0xFF;      // every socket differs here
         e.resize(kPage + 2);  // and two reads beyond the page end
         compareAll(bus, e, rec);
     }},
    {"CompareRunsUnderAMaskThatHidesTheDifference", storePages,
     [](Bus& bus, std::vector<u64>& rec) {
         startRead(bus, 64);
         *bus.cmpMask = 0xFF10;  // socket 2's difference is in bit 4
         std::vector<u8> e = pageOf(0);
         e.erase(e.begin(), e.begin() + 64);
         compareAll(bus, e, rec);
     }},
    {"WideCompareRunsSeeTheHighByte", storePages,
     [](Bus& bus, std::vector<u64>& rec) {
         startRead(bus);
         std::vector<u16> e(kPage);
         const std::vector<u8> p = pageOf(0);
         for (u32 i = 0; i < kPage; ++i) e[i] = u16(p[i] | (i == 3000 ? 0x0100 : 0));
         *bus.cmpMask = 0x0000;  // the high byte is compared: element 3000 flags
         compareAll(bus, std::vector<u16>(e.begin(), e.begin() + 3500), rec);
         *bus.cmpMask = 0xFF00;
         compareAll(bus, std::vector<u16>(e.begin() + 3500, e.end()), rec);
     }},
    {"CompareRunsAgainstEachSocketsOwnData", storePages,
     [](Bus& bus, std::vector<u64>& rec) {
         startRead(bus);
         const std::vector<u8> p = pageOf(0);
         for (int n = 0; n < 4; ++n) *bus.data[size_t(n)] = p[0];
         *bus.nandIf = u16(*bus.nandIf | 0x8);
         *bus.cmpMask = 0xFF00;
         compareAll(bus, std::vector<u8>(p.begin(), p.begin() + 40), rec);
     }},
    {"CompareRunBeforeTheReadTimeIsOver", storePages,
     [](Bus& bus, std::vector<u64>& rec) {
         bus.cmd(0x00);
         bus.pageAddr(kRows);
         bus.cmd(0x30);
         *bus.cmpMask = 0xFF00;
         const std::vector<u8> p = pageOf(0);
         compareAll(bus, std::vector<u8>(p.begin(), p.begin() + 30), rec);  // busy: violations
     }},
    {"ScanRunsStopAtEachFlaggedRead", storeErasedPages,
     [](Bus& bus, std::vector<u64>& rec) {
         startRead(bus);
         *bus.cmpData = 0xFFFF;
         *bus.cmpMask = 0xFF00;
         scanAll(bus, kPage + 2, rec);  // two reads beyond the page end
         startRead(bus, 90);
         *bus.cmpMask = 0xFF01;  // socket 2's difference is in bit 0
         scanAll(bus, 20, rec);
         *bus.cmpMask = 0x0000;  // the high byte is compared: every read flags
         scanAll(bus, 3, rec);
         startRead(bus);
         for (int n = 0; n < 4; ++n) *bus.data[size_t(n)] = 0xFF;
         *bus.nandIf = u16(*bus.nandIf | 0x8);
         *bus.cmpMask = 0xFF00;
         scanAll(bus, 300, rec);
     }},
    {"ScanRunBeforeTheReadTimeIsOver", storeErasedPages,
     [](Bus& bus, std::vector<u64>& rec) {
         bus.cmd(0x00);
         bus.pageAddr(kRows);
         bus.cmd(0x30);
         *bus.cmpData = 0xFFFF;
         *bus.cmpMask = 0xFF00;
         scanAll(bus, 30, rec);  // busy: violations
     }},
    {"SingleSocketReadRuns", storePages,
     [](Bus& bus, std::vector<u64>& rec) {
         startRead(bus, 7);
         readRuns(bus, 2, {1000, 0, kPage - 1000 - 7 + 3}, rec);  // three reads beyond the page end
         startRead(bus);
         readRuns(bus, 3, {500}, rec);
         *bus.ctrl = 0x8;  // socket 3 deselected: all ones
         readRuns(bus, 3, {5}, rec);
         *bus.ctrl = 0x0;
         readRuns(bus, 1, {64}, rec);
         bus.cmd(0x00);
         bus.pageAddr(kRows);
         bus.cmd(0x30);
         readRuns(bus, 0, {20}, rec);  // busy: violations
     }},
    {"PollsOfStuckProtectedAndReadyParts",
     [](sim::Board& b) {
         b.part(1).setStuckBusy(true);
         b.part(2).setWriteProtect(true);
     },
     [](Bus& bus, std::vector<u64>& rec) {
         bus.cmd(0xFF);  // reset: busy for tRST on every part
         pollAll(bus, 0x40, 0x40, 0xFFFF, 50, 10, rec);
         pollAll(bus, 0x40, 0x40, 0x0D, 50, 3, rec);  // socket 1 left out of the mask
         pollAll(bus, 0xC0, 0xC1, 0xFFFF, 7, 10, rec);
         pollAll(bus, 0xC0, 0xC1, 0xFFFF, 0, 10, rec);
         *bus.ctrl = 0x2;  // socket 1 deselected
         pollAll(bus, 0x40, 0x40, 0xFFFF, 50, 10, rec);
     }},
    {"PollsThenDataOnTheSameRead", storePages,
     [](Bus& bus, std::vector<u64>& rec) {
         bus.cmd(0x00);
         bus.pageAddr(kRows);
         bus.cmd(0x30);
         pollAll(bus, 0x40, 0x40, 0xFFFF, 100, 1, rec);
         bus.cmd(0x00);
         *bus.cmpMask = 0xFF00;
         const std::vector<u8> p = pageOf(0);
         compareAll(bus, std::vector<u8>(p.begin(), p.begin() + 100), rec);
         // Not a status read: polls that read the page's next bytes.
         u16 last = 0;
         const u32 k = hw::pollRun(bus.gang, 0xFFFF, 3, 1, last);
         rec.push_back((u64(k) << 16) | last);
     }},
    {"StateMachinePagesFromWordBlocksThenPolls", [](sim::Board& b) { b.stateMachine().ram0().stickBit(17, 2, false); },
     [](Bus& bus, std::vector<u64>& rec) {
         bus.legacy();
         *bus.cmpData = 0x40;
         *bus.cmpMask = 0xFFBF;
         smPageOf(0);
         smStart(0x100);
         hw::writeWords(ram0 + 8, pageOf(1).data(), 16);  // into the bytes in flight: violations
         smPoll(100, rec);                                // times out while programming
         smPoll(2000, rec);
         hw::writeWords(ram0 + 1, pageOf(2).data() + 3, 7);  // whole words, not from the RAM's start
         smPageOf(3);
         smStart(0x200);
         smPoll(5000, rec);
         rec.push_back(*smCompQ);
         hw::writeWords(ram0 + 2040, pageOf(0).data(), 20);  // runs past the RAM's end
     }},
    {"PollsOfAStateMachineWithALateSocket",
     [](sim::Board& b) {
         b.stateMachine().setReadyPolls(500);  // the others are ready in 200
         b.part(1).setStuckBusy(true);
     },
     [](Bus& bus, std::vector<u64>& rec) {
         bus.legacy();
         *bus.cmpData = 0x40;
         *bus.cmpMask = 0xFFBF;
         smPageOf(0);
         smStart(0x100);
         smPoll(3000, rec);  // done, socket 1 held not ready: every read flags
         smPoll(0, rec);
         *smCtrl = 0x10000;  // reset
         *smCtrl = 0;
         smPoll(10, rec);
     }},
    {"WordChecksStopAtTheFirstWordThatDiffers",
     [](sim::Board& b) { b.stateMachine().ram1().stickBit(4 * 700 + 1, 3, true); },
     [](Bus& bus, std::vector<u64>& rec) {
         bus.cmd(0xFF);  // time moves on the port only
         const hw::Reg<u32> ram1{sim::amap::kFpgaPageRam2};
         std::vector<u8> words(4 * 2048, 0);
         for (u32 k = 0; k < words.size(); ++k) words[k] = u8(k * 13);
         hw::writeWords(ram0, words.data(), 2048);
         rec.push_back(hw::checkWords(ram0, words.data(), 2048));
         words[4 * 900] ^= 1;
         rec.push_back(hw::checkWords(ram0, words.data(), 2048));  // stops at word 900
         hw::writeWords(ram1, pageOf(1).data(), 1024);
         rec.push_back(hw::checkWords(ram1, pageOf(1).data(), 1024));   // the stuck bit differs at word 700
         rec.push_back(hw::checkWords(ram0 + 2040, words.data(), 20));  // past the RAM's end
     }},
    {"PollsOfAHungStateMachine", [](sim::Board& b) { b.stateMachine().setHang(true); },
     [](Bus& bus, std::vector<u64>& rec) {
         bus.legacy();
         smPageOf(1);
         smStart(0x200);
         smPoll(5000, rec);
         smPoll(3, rec);
     }},
    {"StrobedCommandsAndAddressRunsThenCompares", storePages,
     [](Bus& bus, std::vector<u64>& rec) {
         strobedCmd(bus, 0x00);
         hw::strobeWrite(bus.ctrl, 0x20, bus.gang, 9);
         hw::strobeWrite(bus.ctrl, 0x20, bus.gang, 0);
         // Socket 2's own data selected before the runs: each run restores it.
         *bus.sel = 0x0004;
         const auto v = rowCycles(kRows);
         hw::socketStrobeRun(addressCycles(bus), v.data(), 1);
         hw::socketStrobeRun(addressCycles(bus), v.data() + 4, 2);
         recordRegs(bus, rec);
         *bus.sel = 0;
         strobedCmd(bus, 0x30);
         bus.waitReady();
         strobedCmd(bus, 0x00);
         *bus.cmpMask = 0xFF00;
         std::vector<u8> e = pageOf(0);
         e.erase(e.begin(), e.begin() + 9);
         e.resize(200);
         compareAll(bus, e, rec);  // each socket reads its own row from column 9
         recordRegs(bus, rec);
     }},
    {"StrobedWritesThatChangeTheChipEnablesOrClashWithCle", storePages,
     [](Bus& bus, std::vector<u64>& rec) {
         hw::strobeWrite(bus.ctrl, 0x12, bus.gang, 0xFF);  // socket 1 deselected for the reset
         pollAll(bus, 0x40, 0x40, 0xFFFF, 50, 10, rec);
         *bus.ctrl = 0x10;
         strobedPageAddr(bus, kRows, 0);  // CLE and ALE both high: violations
         hw::strobeWrite(bus.ctrl, 0x20, bus.gang, 0x00);
         *bus.ctrl = 0x20;
         strobedCmd(bus, 0x70);  // ALE still high after the cycle, CLE cleared
         recordRegs(bus, rec);
         *bus.ctrl = 0;
         // The direct data bus: the strobed write only latches it.
         *bus.ctrl = 0x40;
         hw::Reg<u32> aux{sim::amap::hostRegAddr(8)};
         *aux = *aux | 0x40u;
         strobedCmd(bus, 0x90);
         rec.push_back(*bus.gang);
         *aux = *aux & ~0x40u;
         *bus.ctrl = 0;
         strobedCmd(bus, 0x90);
         hw::strobeWrite(bus.ctrl, 0x20, bus.gang, 0x00);
         for (int i = 0; i < 3; ++i) rec.push_back(*bus.gang);
         recordRegs(bus, rec);
     }},
    {"StrobesWhileAStreamIsOpen", storePages,
     [](Bus& bus, std::vector<u64>& rec) {
         startRead(bus);
         *bus.cmpMask = 0xFF00;
         const std::vector<u8> p = pageOf(0);
         compareAll(bus, std::vector<u8>(p.begin(), p.begin() + 50), rec);
         // Random data output under strobes while the page's output stream is open.
         strobedCmd(bus, 0x05);
         hw::strobeWrite(bus.ctrl, 0x20, bus.gang, 200);
         hw::strobeWrite(bus.ctrl, 0x20, bus.gang, 0);
         strobedCmd(bus, 0xE0);
         compareAll(bus, std::vector<u8>(p.begin() + 200, p.begin() + 260), rec);
         // A read started under strobes straight after page output.
         strobedCmd(bus, 0x00);
         strobedPageAddr(bus, kRows, 0);
         strobedCmd(bus, 0x30);
         bus.waitReady();
         strobedCmd(bus, 0x00);
         *bus.cmpMask = 0xFF00;
         compareAll(bus, std::vector<u8>(p.begin(), p.begin() + 30), rec);
         // A program's data input open when its confirm comes.
         strobedCmd(bus, 0x80);
         strobedPageAddr(bus, kRows, 0);
         const std::vector<u8> d = pageOf(1);
         hw::writeRun(bus.gang, d.data(), 1000);
         strobedCmd(bus, 0x10);
         pollAll(bus, 0x40, 0x40, 0xFFFF, 1000, 10, rec);
         recordRegs(bus, rec);
         // Per-socket address cycles straight after page output.
         startRead(bus);
         *bus.cmpMask = 0xFF00;
         compareAll(bus, std::vector<u8>(p.begin(), p.begin() + 20), rec);
         for (int n = 0; n < 4; ++n) *bus.data[size_t(n)] = u16(0x1233 + n);  // cleared by the run
         hw::socketStrobeRun(addressCycles(bus), rowCycles(kRows).data(), 1);
         compareAll(bus, std::vector<u8>(p.begin() + 20, p.begin() + 30), rec);
         recordRegs(bus, rec);
     }},
    {"StrobesOfSocketsNotTakingPart", storePages,
     [](Bus& bus, std::vector<u64>& rec) {
         *bus.sktMode = u16(*bus.sktMode & ~0x2000u);  // socket 1 out of the job
         strobedCmd(bus, 0x00);
         strobedPageAddr(bus, kRows, 5);
         strobedCmd(bus, 0x30);
         bus.waitReady();
         strobedCmd(bus, 0x00);
         *bus.cmpMask = 0xFF00;
         const std::vector<u8> p = pageOf(0);
         compareAll(bus, std::vector<u8>(p.begin() + 5, p.begin() + 45), rec);
         *bus.ctrl = 0x4;  // socket 2's chip enable high as well
         strobedCmd(bus, 0x90);
         hw::strobeWrite(bus.ctrl, 0x20, bus.gang, 0x00);
         for (int i = 0; i < 5; ++i) rec.push_back(*bus.gang);
         *bus.sktMode = u16(*bus.sktMode & 0x0FFFu);  // nobody: the cycles only take time
         strobedCmd(bus, 0xFF);
         *bus.ctrl = 0x24;  // ALE already high: clear after the run
         hw::socketStrobeRun(addressCycles(bus), rowCycles(kRows).data(), 2);
         rec.push_back(*bus.ctrl);
         *bus.sktMode = u16(*bus.sktMode | 0xF000u);
         *bus.ctrl = 0;
         pollAll(bus, 0x40, 0x40, 0xFFFF, 50, 1, rec);
         recordRegs(bus, rec);
     }},
    {"StrobesInTheStandardPinMode",
     [](sim::Board& b) {
         storePages(b);
         b.fpga().setCePin(true);
     },
     [](Bus& bus, std::vector<u64>& rec) {
         *bus.nandIf = u16(*bus.nandIf & ~0x10u);
         *bus.ctrl = 0x0F;  // no chip enables in this mode
         hw::strobeWrite(bus.ctrl, 0x20000, bus.gang, 0x00);
         hw::strobeWrite(bus.ctrl, 0x40000 | 0x1, bus.gang, 7);
         hw::strobeWrite(bus.ctrl, 0x10000000, bus.gang, 0);
         hw::Bus::SocketCycles r = addressCycles(bus);
         r.bits = 0x40000000;
         hw::socketStrobeRun(r, rowCycles(kRows).data(), 3);
         hw::strobeWrite(bus.ctrl, 0x20000000, bus.gang, 0x30);
         pollAll(bus, 0x40, 0x40, 0xFFFF, 100, 1, rec);
         hw::strobeWrite(bus.ctrl, 0x20000, bus.gang, 0x00);
         *bus.cmpMask = 0xFF00;
         const std::vector<u8> p = pageOf(0);
         compareAll(bus, std::vector<u8>(p.begin() + 7, p.begin() + 47), rec);
         hw::strobeWrite(bus.ctrl, 0x20000 | 0x40000000, bus.gang, 0x70);  // CLE and ALE: a violation
         recordRegs(bus, rec);
         // The decoded state changed just before the strobe: each socket's own data compared.
         for (int n = 0; n < 4; ++n) *bus.data[size_t(n)] = 0xE0;
         *bus.nandIf = u16(*bus.nandIf | 0x8);
         hw::strobeWrite(bus.ctrl, 0x20000, bus.gang, 0x70);
         for (int i = 0; i < 2; ++i) rec.push_back(*bus.gang);
         recordRegs(bus, rec);
     }},
    {"SocketStrobeRunsWithChipEnablesOrTheDirectBus", storePages,
     [](Bus& bus, std::vector<u64>& rec) {
         strobedCmd(bus, 0x00);
         hw::strobeWrite(bus.ctrl, 0x20, bus.gang, 0);
         hw::strobeWrite(bus.ctrl, 0x20, bus.gang, 0);
         hw::Bus::SocketCycles r = addressCycles(bus);
         r.bits = 0x28;  // socket 3 deselected for its row cycles
         hw::socketStrobeRun(r, rowCycles(kRows).data(), 3);
         hw::socketStrobeRun(r, rowCycles(kRows).data(), 0);
         recordRegs(bus, rec);
         strobedCmd(bus, 0x30);
         bus.waitReady();
         strobedCmd(bus, 0x00);
         for (int i = 0; i < 4; ++i) rec.push_back(*bus.gang);
         *bus.ctrl = 0x40;
         hw::Reg<u32> aux{sim::amap::hostRegAddr(8)};
         *aux = *aux | 0x40u;
         hw::socketStrobeRun(addressCycles(bus), rowCycles(kRows).data(), 2);
         rec.push_back(*bus.gang);
         r.bits = 0x60;  // the direct data bus switched on by the strobe
         *aux = *aux | 0x40u;
         *bus.ctrl = 0;
         hw::socketStrobeRun(r, rowCycles(kRows).data(), 1);
         *aux = *aux & ~0x40u;
         recordRegs(bus, rec);
     }},
    {"SingleGangReadsOfPageAndIdBytes", storePages,
     [](Bus& bus, std::vector<u64>& rec) {
         startRead(bus, 3);
         *bus.cmpMask = 0xFF00;
         const std::vector<u8> p = pageOf(0);
         for (u32 i = 0; i < 40; ++i) {
             *bus.cmpData = p[3 + i];
             rec.push_back(*bus.gang);
             if (i == 20) *bus.sel = 0;  // a register change between reads
         }
         compareAll(bus, std::vector<u8>(p.begin() + 43, p.begin() + 60), rec);
         strobedCmd(bus, 0x90);
         hw::strobeWrite(bus.ctrl, 0x20, bus.gang, 0x00);
         for (int i = 0; i < 6; ++i) rec.push_back(*bus.gang);
         startRead(bus, kPage - 3);  // three bytes, then reads beyond the page end
         for (int i = 0; i < 9; ++i) rec.push_back(*bus.gang);
     }},
    {"PollsOfPartsThatTurnReadyApart", storePages,
     [](Bus& bus, std::vector<u64>& rec) {
         bus.cmd(0xFF);
         bus.waitReady();
         *bus.ctrl = 0x5;  // sockets 1 and 3 reset
         bus.cmd(0xFF);
         *bus.ctrl = 0xA;  // sockets 0 and 2 read
         bus.cmd(0x00);
         bus.pageAddr(kRows);
         bus.cmd(0x30);
         *bus.ctrl = 0;
         pollAll(bus, 0x40, 0x40, 0x0A, 100, 3, rec);  // sockets 1 and 3 only
         pollAll(bus, 0x40, 0x40, 0xFFFF, 2, 3, rec);
         pollAll(bus, 0x40, 0x40, 0xFFFF, 100, 0, rec);
         pollAll(bus, 0xC0, 0xC1, 0xFFFF, 3, 0, rec);
     }},
    // A block erase's status polls with the erase's long idles between them.
    {"PollsThroughABlockEraseWithLongIdles", storePages,
     [](Bus& bus, std::vector<u64>& rec) {
         bus.cmd(0x60);
         hw::socketStrobeRun(addressCycles(bus), rowCycles(kRows).data(), 3);
         bus.cmd(0xD0);
         pollAll(bus, 0xC0, 0xC1, 0xFFFF, 3, 100, rec);  // times out while erasing
         pollAll(bus, 0xC0, 0xC1, 0xFFFF, 100000, 100, rec);
     }},
    // The FPGA sees no part in socket 3: it reads all ones there, on the
    // status polls and on single gang reads alike.
    {"PollsReadsAndStrobesWithAnEmptySocket",
     [](sim::Board& b) {
         storePages(b);
         b.fpga().setPart(3, nullptr);
     },
     [](Bus& bus, std::vector<u64>& rec) {
         strobedCmd(bus, 0xFF);
         pollAll(bus, 0x40, 0x40, 0xFFFF, 50, 10, rec);
         pollAll(bus, 0x00, 0x40, 0xFFFF, 5, 1, rec);  // the empty socket flags every read
         startRead(bus, 3);
         const std::vector<u8> p = pageOf(0);
         *bus.cmpMask = 0xFF00;
         for (u32 i = 0; i < 6; ++i) {
             *bus.cmpData = p[3 + i];
             rec.push_back(*bus.gang);
         }
         *bus.cmpData = 0xFFFF;
         *bus.cmpMask = 0x0000;
         rec.push_back(*bus.gang);  // only the parts flag
         rec.push_back(*bus.cmpData);
         rec.push_back(*bus.cmpMask);
         recordRegs(bus, rec);
     }},
    // Status polls against each socket's own data register, and strobes that
    // give the sockets with their own data selected that data.
    {"PollsAndStrobesOfEachSocketsOwnData", storePages,
     [](Bus& bus, std::vector<u64>& rec) {
         for (int n = 0; n < 4; ++n) *bus.data[size_t(n)] = 0xE0;  // ready, not protected
         *bus.data[2] = 0x60;                                      // socket 2 flags once ready
         *bus.nandIf = u16(*bus.nandIf | 0x8);
         *bus.cmpMask = 0xFF1F;
         u16 last = 0;
         for (u16 mask : {u16(0xFFFF), u16(0x0B)}) {
             bus.cmd(0xFF);
             strobedCmd(bus, 0x70);
             rec.push_back((u64(hw::pollRun(bus.gang, mask, 30, 2, last)) << 16) | last);
         }
         *bus.nandIf = u16(*bus.nandIf & ~0x8u);
         startRead(bus);
         // Sockets 0 and 2 take their own data (status), 1 and 3 the strobe's (page output resumed).
         strobedCmd(bus, 0x70);
         *bus.data[0] = 0x70;
         *bus.data[2] = 0x70;
         *bus.sel = 0x0005;
         strobedCmd(bus, 0x00);
         *bus.sel = 0;
         *bus.cmpData = 0xE0;
         *bus.cmpMask = 0xFF00;
         for (int i = 0; i < 3; ++i) rec.push_back(*bus.gang);
         recordRegs(bus, rec);
     }},
    {"StrobesAndAddressRunsOfPartsApart",
     [](sim::Board& b) {
         storePages(b);
         b.part(1).setStuckBusy(true);
         b.part(3).setPowered(false);
     },
     [](Bus& bus, std::vector<u64>& rec) {
         // Every part strobed: socket 1 busy, socket 3 off.
         strobedCmd(bus, 0x70);
         rec.push_back(*bus.gang);
         strobedCmd(bus, 0x90);
         hw::strobeWrite(bus.ctrl, 0x20, bus.gang, 0x00);
         rec.push_back(*bus.gang);
         // Socket 0 identifies while the others take a read's page address:
         // its ID address, then address cycles it has no command for.
         strobedCmd(bus, 0x00);
         *bus.ctrl = 0xE;
         strobedCmd(bus, 0x90);
         *bus.ctrl = 0;
         std::array<u16, 20> v{};
         for (u32 i = 0; i < 5; ++i)
             for (u32 n = 0; n < 4; ++n) v[4 * i + n] = u16(i < 2 ? (i ? 0 : 4) : (kRows[n] >> (8 * (i - 2))) & 0xFF);
         hw::socketStrobeRun(addressCycles(bus), v.data(), 5);
         rec.push_back(*bus.gang);
         strobedCmd(bus, 0x30);
         pollAll(bus, 0x40, 0x40, 0xFFFF, 40, 10, rec);  // socket 1 stays busy
         strobedCmd(bus, 0x00);
         for (int i = 0; i < 3; ++i)
             rec.push_back(*bus.gang | u64(*bus.readBack[0]) << 16 | u64(*bus.readBack[2]) << 32);
         // Sockets 0 and 2 only: runs past the page address, then split over
         // two runs, then a row out of range.
         *bus.ctrl = 0xA;
         strobedCmd(bus, 0x00);
         hw::socketStrobeRun(addressCycles(bus), v.data(), 5);
         hw::socketStrobeRun(addressCycles(bus), v.data(), 1);
         strobedCmd(bus, 0x00);
         v[0] = v[2] = 9;
         hw::socketStrobeRun(addressCycles(bus), v.data(), 2);
         hw::socketStrobeRun(addressCycles(bus), v.data() + 8, 3);
         strobedCmd(bus, 0x30);
         pollAll(bus, 0x40, 0x40, 0xFFFF, 40, 10, rec);
         strobedCmd(bus, 0x00);
         for (int i = 0; i < 3; ++i)
             rec.push_back(*bus.gang | u64(*bus.readBack[0]) << 16 | u64(*bus.readBack[2]) << 32);
         v[4 * 4 + 2] = 0xFF;
         strobedCmd(bus, 0x00);
         hw::socketStrobeRun(addressCycles(bus), v.data(), 5);
         strobedCmd(bus, 0x30);
         pollAll(bus, 0x40, 0x40, 0xFFFF, 40, 10, rec);
         recordRegs(bus, rec);
     }},
    {"AddressRunsOfOneRowForEverySocket", storePages,
     [](Bus& bus, std::vector<u64>& rec) {
         // Every socket's cycles alike: column 9 of row kRows[2], in one run of
         // five, then column 3 of row kRows[3] in runs of two and three.
         const auto cycles = [](u16 col, u32 row) {
             std::array<u16, 20> v{};
             for (u32 i = 0; i < 5; ++i)
                 for (u32 n = 0; n < 4; ++n)
                     v[4 * i + n] = u16(i < 2 ? (col >> (8 * i)) & 0xFF : (row >> (8 * (i - 2))) & 0xFF);
             return v;
         };
         *bus.cmpMask = 0xFF00;
         for (u32 k = 0; k < 2; ++k) {
             const u16 col = k ? 3 : 9;
             const auto v = cycles(col, kRows[2 + k]);
             strobedCmd(bus, 0x00);
             if (k) {
                 hw::socketStrobeRun(addressCycles(bus), v.data(), 2);
                 hw::socketStrobeRun(addressCycles(bus), v.data() + 8, 3);
             } else {
                 hw::socketStrobeRun(addressCycles(bus), v.data(), 5);
             }
             strobedCmd(bus, 0x30);
             bus.waitReady();
             strobedCmd(bus, 0x00);
             std::vector<u8> e = pageOf(2 + k);
             e.erase(e.begin(), e.begin() + col);
             e.resize(100);
             compareAll(bus, e, rec);  // socket 2, then 3, holds the row's page; the others read it erased
         }
         recordRegs(bus, rec);
     }},
    {"AddressRunsOfRowsAlikeInPairs", storePages,
     [](Bus& bus, std::vector<u64>& rec) {
         // Sockets 0 and 2 take row kRows[2], sockets 1 and 3 row kRows[3]
         // (column 9 for all): no cycle has four words alike, yet each has
         // its words alike two apart.
         std::array<u16, 20> v{};
         for (u32 i = 0; i < 5; ++i)
             for (u32 n = 0; n < 4; ++n)
                 v[4 * i + n] = u16(i < 2 ? (i ? 0 : 9) : (kRows[2 + n % 2] >> (8 * (i - 2))) & 0xFF);
         strobedCmd(bus, 0x00);
         hw::socketStrobeRun(addressCycles(bus), v.data(), 5);
         strobedCmd(bus, 0x30);
         bus.waitReady();
         strobedCmd(bus, 0x00);
         std::vector<u8> e = pageOf(3);
         e.erase(e.begin(), e.begin() + 9);
         e.resize(100);
         compareAll(bus, e, rec);  // socket 3 holds its row's page; the others read theirs erased
         recordRegs(bus, rec);
     }},
};

class BlockTransfers : public ::testing::TestWithParam<RunCase> {};

TEST_P(BlockTransfers, DoWhatTheirAccessesDoOneAtATime) {
    const RunCase& c = GetParam();
    const Outcome runs = runOn(c, true), single = runOn(c, false);
    EXPECT_EQ(runs.record, single.record);
    EXPECT_EQ(runs.ns, single.ns);
    EXPECT_EQ(runs.cycles, single.cycles);
    EXPECT_EQ(runs.accesses, single.accesses);
    EXPECT_EQ(runs.cmp, single.cmp);
    EXPECT_EQ(runs.readBack, single.readBack);
    EXPECT_EQ(runs.readyAt, single.readyAt);
    EXPECT_EQ(runs.beyondEnd, single.beyondEnd);
    EXPECT_EQ(runs.pages, single.pages);
    EXPECT_EQ(runs.violations, single.violations);
    EXPECT_GT(runs.ns, kStartNs);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockTransfers, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

const RunCase& caseNamed(const std::string& name) {
    for (const RunCase& c : kCases)
        if (name == c.name) return c;
    throw std::invalid_argument("no case " + name);
}

// The cases reach what they are about (so the comparison above is not empty).
TEST(BlockTransferCases, ReachTheirStates) {
    const Outcome flagged = runOn(kCases[2], true);
    ASSERT_GE(flagged.record.size(), 4u);
    EXPECT_EQ(flagged.record[0], (u64(1) << 16) | 0x8);     // socket 3's first byte
    EXPECT_EQ(flagged.record[1], (u64(101) << 16) | 0x4);   // socket 2's byte 100
    EXPECT_EQ(flagged.record[2], (u64(2001) << 16) | 0xF);  // every socket at 2000
    EXPECT_EQ(flagged.beyondEnd, (std::array<u64, 4>{2, 2, 2, 2}));
    const Outcome masked = runOn(kCases[3], true);
    EXPECT_EQ(masked.record.back() & 0xFFFF, 0x8u);  // socket 3's last byte still differs
    const Outcome scans = runOn(kCases[7], true);
    ASSERT_GE(scans.record.size(), 7u);
    EXPECT_EQ(scans.record[0], (u64(101) << 16) | 0x4);    // socket 2's byte 100
    EXPECT_EQ(scans.record[1], (u64(2001) << 16) | 0xF);   // every socket at 2000
    EXPECT_EQ(scans.record[2], (u64(kPage) << 16) | 0x8);  // socket 3's last byte
    EXPECT_EQ(scans.record[3], u64(kPage + 2) << 16);      // beyond the end: all ones
    EXPECT_FALSE(runOn(kCases[8], true).violations.empty());
    const Outcome reads = runOn(kCases[9], true);
    ASSERT_GE(reads.record.size(), 1u);
    EXPECT_EQ(reads.record[0] & 0xFF, pageOf(2)[7]);
    EXPECT_EQ(reads.beyondEnd[2], 3u);
    EXPECT_EQ(runOn(kCases[14], true).record, (std::vector<u64>{1, 0, 0, 0}));
    const Outcome polls = runOn(kCases[10], true);
    ASSERT_EQ(polls.record.size(), 5u);
    EXPECT_EQ(polls.record[0], (u64(50) << 16) | 0x2);  // socket 1 stays busy
    EXPECT_LT(polls.record[1] >> 16, 50u);              // ready once socket 1 is not asked
    EXPECT_EQ(polls.record[3], 0u);                     // no read
    EXPECT_FALSE(runOn(kCases[6], true).violations.empty());
    const Outcome sm = runOn(kCases[12], true);
    ASSERT_EQ(sm.record.size(), 4u);
    EXPECT_EQ(sm.record[0], (u64(100) << 32) | 0x1);  // busy after 100 polls
    EXPECT_EQ(sm.record[1] & 0xFF, 0u);               // then done
    EXPECT_EQ(sm.record[2] & 0xFF, 0u);
    EXPECT_EQ(sm.record[3], 0xFu);  // every socket holds page 0, the RAM page 3
    EXPECT_FALSE(sm.violations.empty());
    const Outcome erase = runOn(kCases[24], true);
    ASSERT_EQ(erase.record.size(), 2u);
    EXPECT_EQ(erase.record[0], (u64(3) << 16) | 0xF);  // every socket busy
    EXPECT_GT(erase.record[1] >> 16, 100u);            // polled until the erase ended
    EXPECT_EQ(erase.record[1] & 0xFFFF, 0u);
    for (const auto& page : erase.pages) EXPECT_EQ(page, std::vector<u8>(kPage, 0xFF));
    const Outcome late = runOn(kCases[13], true);
    ASSERT_EQ(late.record.size(), 3u);
    EXPECT_EQ(late.record[0], (u64(3000) << 32) | 0x20);  // socket 1 not ready
    EXPECT_EQ(late.record[1], 0u);
    EXPECT_EQ(late.record[2], u64(1) << 32);  // cleared by the reset
    const Outcome hung = runOn(kCases[15], true);
    EXPECT_EQ(hung.record[0], (u64(5000) << 32) | 0x1);
    const Outcome strobed = runOn(kCases[16], true);
    ASSERT_GE(strobed.record.size(), 8u);
    EXPECT_EQ(strobed.record[1], 0x4u);                   // the selection restored
    EXPECT_EQ(strobed.record[6], (u64(92) << 16) | 0x4);  // each socket on its own row, from column 9
    EXPECT_EQ(strobed.record[7], u64(200) << 16);
    EXPECT_TRUE(strobed.violations.empty());
    const Outcome clash = runOn(kCases[17], true);
    ASSERT_GE(clash.record.size(), 8u);
    EXPECT_EQ(clash.record[1], 0x20u);  // ALE left as it was
    EXPECT_EQ(clash.record[7], 0x90u);  // the latched data bus
    EXPECT_FALSE(clash.violations.empty());
    const Outcome open = runOn(kCases[18], true);
    ASSERT_GE(open.record.size(), 4u);
    EXPECT_EQ(open.record[0], (u64(1) << 16) | 0x8);  // socket 3's first byte
    EXPECT_EQ(open.record[1], u64(50) << 16);
    EXPECT_EQ(open.record[2], u64(60) << 16);         // columns 200 on after 05/E0
    EXPECT_EQ(open.record[3], (u64(1) << 16) | 0x8);  // the page read again from column 0
    const Outcome apart = runOn(kCases[19], true);
    ASSERT_GE(apart.record.size(), 7u);
    EXPECT_EQ(apart.record[0], u64(40) << 16);  // socket 1 out of the job flags nothing
    EXPECT_EQ(apart.record[1] & 0x2, 0u);
    EXPECT_EQ(apart.record[2] & 0x6, 0u);
    const Outcome standard = runOn(kCases[20], true);
    ASSERT_GE(standard.record.size(), 2u);
    EXPECT_LT(standard.record[0] >> 16, 100u);  // ready
    EXPECT_EQ(standard.record[1], u64(40) << 16);
    EXPECT_EQ(standard.violations.size(), 1u);  // CLE and ALE together
    const Outcome readyApart = runOn(kCases[23], true);
    ASSERT_EQ(readyApart.record.size(), 4u);
    EXPECT_LT(readyApart.record[0] >> 16, 100u);            // the reset sockets ready first
    EXPECT_EQ(readyApart.record[1], (u64(2) << 16) | 0x5);  // while the read ones are busy
    EXPECT_GT(readyApart.record[2] >> 16, 1u);
    EXPECT_EQ(readyApart.record[2] & 0xFFFF, 0u);
    const Outcome empty = runOn(caseNamed("PollsReadsAndStrobesWithAnEmptySocket"), true);
    ASSERT_GE(empty.record.size(), 9u);
    EXPECT_EQ(empty.record[0] & 0xFFFF, 0u);           // all ones read ready there
    EXPECT_EQ(empty.record[1], (u64(5) << 16) | 0xF);  // each part and the empty socket flag
    EXPECT_EQ(empty.record[2], 0x8u);                  // the empty socket differs from the page
    EXPECT_EQ(empty.record[8], 0x7u);                  // the parts drive D8-15 low
    EXPECT_EQ(empty.readBack[3], 0xFFFF);
    const Outcome own = runOn(caseNamed("PollsAndStrobesOfEachSocketsOwnData"), true);
    ASSERT_GE(own.record.size(), 5u);
    EXPECT_EQ(own.record[0], (u64(30) << 16) | 0x4);  // socket 2 against its own data
    EXPECT_GT(own.record[1] >> 16, 1u);               // busy through the reset, then ready
    EXPECT_LT(own.record[1] >> 16, 30u);
    EXPECT_EQ(own.record[2], 0x0Au);  // sockets 1 and 3 read page bytes, 0 and 2 their status
    const Outcome apartRuns = runOn(caseNamed("StrobesAndAddressRunsOfPartsApart"), true);
    ASSERT_GE(apartRuns.record.size(), 11u);
    EXPECT_EQ(apartRuns.record[4] >> 16, 0x1C00FFu);  // socket 2 from column 4, socket 0 on no page
    EXPECT_EQ(apartRuns.record[6] >> 16, 0x2A00FFu);
    EXPECT_EQ(apartRuns.record[8] >> 16, 0x3F003Fu);  // both from column 9 after the split runs
    EXPECT_EQ(apartRuns.record[10] >> 16, 0x4D004Du);
    const auto& v = apartRuns.violations;
    for (const char* text : {"socket 0: address cycle beyond the address", "socket 2: address cycle beyond the address",
                             "socket 2: row 0xFF0080 out of range", "socket 1: address cycle 0x43 while busy",
                             "socket 3: address cycle while powered off", "socket 3: command 0x70 while powered off",
                             "socket 1: command 0x90 while busy"})
        EXPECT_NE(std::find(v.begin(), v.end(), text), v.end()) << text;
}

}  // namespace
}  // namespace boardtest
