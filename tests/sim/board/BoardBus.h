// Raw NAND bus cycles through hw::Reg on the simulated board, as the bus
// object issues them: legacy pin mode, chip enable per socket in the control
// register, CLE 0x10, ALE 0x20.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "Board.h"
#include "Fpga.h"
#include "hw_reg.h"
#include "ose.h"

namespace boardtest {

using sim::amap::hostRegAddr;

struct Bus {
    hw::Reg<u32> ctrl{hostRegAddr(4)};
    hw::Reg<u16> gang{sim::amap::kGangPort};
    hw::Reg<u16> single{sim::amap::kSingleSktPort};
    hw::Reg<u16> cmpData{sim::amap::kCmpDataReg};
    hw::Reg<u16> cmpMask{sim::amap::kCmpMaskReg};
    hw::Reg<u16> sel{hostRegAddr(7)};
    hw::Reg<u16> nandIf{hostRegAddr(26)};
    hw::Reg<u16> sktMode{hostRegAddr(6)};
    std::array<hw::Reg<u16>, 4> data{hw::Reg<u16>(hostRegAddr(0)), hw::Reg<u16>(hostRegAddr(1)),
                                     hw::Reg<u16>(hostRegAddr(2)), hw::Reg<u16>(hostRegAddr(3))};
    std::array<hw::Reg<u16>, 4> readBack{hw::Reg<u16>(hostRegAddr(13)), hw::Reg<u16>(hostRegAddr(14)),
                                         hw::Reg<u16>(hostRegAddr(15)), hw::Reg<u16>(hostRegAddr(16))};

    // Legacy mode with every socket's chip enable low.
    void legacy() {
        *nandIf = u16(*nandIf | 0x10);
        *ctrl = 0;
    }
    void cmd(u8 c) {
        *ctrl |= 0x10u;
        *gang = c;
        *ctrl &= ~0x10u;
    }
    void addr(u8 a) {
        *ctrl |= 0x20u;
        *gang = a;
        *ctrl &= ~0x20u;
    }
    // One cycle in which socket n takes v[n] (ALE for an address cycle, else data).
    void eachCycle(const std::array<u16, 4>& v, bool ale) {
        for (int n = 0; n < 4; ++n) *data[size_t(n)] = v[size_t(n)];
        const u16 saved = *sel;
        *sel = 0xFFFF;
        if (ale) *ctrl |= 0x20u;
        *gang = 0;
        if (ale) *ctrl &= ~0x20u;
        *sel = saved;
        for (auto& d : data) *d = 0;
    }
    // Two column cycles and three row cycles, each socket its own row.
    void pageAddr(const std::array<u32, 4>& rows, u16 col = 0, u32 colCycles = 2, u32 rowCycles = 3) {
        for (u32 i = 0; i < colCycles; ++i) addr(u8(col >> (8 * i)));
        for (u32 i = 0; i < rowCycles; ++i) {
            std::array<u16, 4> b{};
            for (int n = 0; n < 4; ++n) b[size_t(n)] = u16((rows[size_t(n)] >> (8 * i)) & 0xFF);
            eachCycle(b, true);
        }
    }
    void rowAddr(const std::array<u32, 4>& rows) { pageAddr(rows, 0, 0, 3); }
    // Status polls with the hardware compare on (expect, compared bits): the
    // polls taken until every socket matched, or -1 with `flags` still set.
    int poll(u16 expect, u16 bits, int limit, u16* flags = nullptr) {
        cmd(0x70);
        *cmpData = expect;
        *cmpMask = u16(~bits);
        u16 f = 0;
        for (int i = 1; i <= limit; ++i) {
            f = *gang;
            if (!f) {
                if (flags) *flags = 0;
                return i;
            }
        }
        if (flags) *flags = f;
        return -1;
    }
    int waitReady(int limit = 10000) { return poll(0x40, 0x40, limit); }
    // Ready, not write-protected, not failed: the mask of sockets that differ.
    u16 passFlags(int limit = 100000) {
        u16 f = 0;
        if (waitReady(limit) < 0) return 0xF;
        poll(0xC0, 0xC1, 1, &f);
        return f;
    }
    void writeData(const std::vector<u8>& bytes) {
        for (u8 b : bytes) *gang = b;
    }
    // 80, the page address, the data, 10 (the program then runs).
    void program(const std::array<u32, 4>& rows, const std::vector<u8>& bytes) {
        cmd(0x80);
        pageAddr(rows);
        writeData(bytes);
        cmd(0x10);
    }
    void readPage(const std::array<u32, 4>& rows, u16 col = 0) {
        cmd(0x00);
        pageAddr(rows, col);
        cmd(0x30);
        waitReady();
        cmd(0x00);
    }
    void setFeature(u8 fa, const std::array<std::array<u16, 4>, 4>& params) {
        cmd(0xEF);
        addr(fa);
        for (auto& p : params) eachCycle(p, false);
    }
    void setFeatureAll(u8 fa, u8 p1) {
        const u16 v = p1;
        setFeature(fa, {{{v, v, v, v}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}});
        waitReady();
    }
};

// A board installed on the bus for one test, in the legacy pin mode.
class BoardTest : public ::testing::Test {
protected:
    void build(const sim::BoardConfig& cfg = sim::BoardConfig()) {
        board.reset();
        board = std::make_unique<sim::Board>(cfg);
        board->install();
        bus.legacy();
    }
    void SetUp() override { build(); }
    // A small geometry for tests that need not the full part.
    static sim::BoardConfig small() {
        sim::BoardConfig c;
        c.part.geo.blocks = 64;
        return c;
    }
    static std::vector<u8> pattern(u32 n, u32 seed = 0) {
        std::vector<u8> v(n);
        for (u32 i = 0; i < n; ++i) v[i] = u8(i + seed);
        return v;
    }
    std::unique_ptr<sim::Board> board;
    Bus bus;
};

}  // namespace boardtest
