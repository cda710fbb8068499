// Program, verify and read as the host drives them: a board of four sockets
// with different factory bad blocks, the device algorithm over a part of the
// test's geometry, power-up, then windows of the image.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "LM_Phapi.h"
#include "StdNand_MT29FOTP.h"

namespace progtest {

// The scheme of these tests with per-socket data (BBMgr_Skip's layout):
// socket s gets the image page with every byte XOR (0x11 * (s + 1)); page
// `partialPage` of every block only for sockets 0 and 2; page `emptyPage` for
// none. Its allowances are set by the test.
constexpr UL kPerSocketId = 0x7E570001;
struct PerSocketConfig {
    UL partialPage = 3;
    UL emptyPage = 5;
    int pageAllowance = -1;
    int blockAllowance = -1;
};
PerSocketConfig& perSocket();
// Bytes the per-socket scheme gives socket s for a page of the image (empty = none).
std::vector<u8> perSocketPage(const std::vector<u8>& image, UL page, int s);

// Image byte at an offset: independent of the code under test.
inline u8 imageByte(u64 off) {
    u64 x = off * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    return u8(x ^ (x >> 11));
}

enum class Road { Cpu, StateMachine };
struct RoadName {
    std::string operator()(const ::testing::TestParamInfo<Road>& i) const {
        return i.param == Road::Cpu ? "Cpu" : "StateMachine";
    }
};

class ProgramFixture : public testkit::HostFixture {
protected:
    // The images are pseudo-random and do not keep their mark positions clear:
    // the check of the image's bad-block marks is off here (tests/nand/erase covers it).
    ProgramFixture() { host.setValue("Check BB Marker In DataFile", 0); }
    ~ProgramFixture() override;

    // Builds the board, the shipped device class (no OTP table) and powers up. Geometry:
    // `blocks` of `pages` pages of 4096 + 224 bytes.
    void start(Road road, UL blocks = 64, UL pages = 8, UL maxBad = 6);
    bool powerUp();

    // The image pages of logical blocks [first, first + n) as the host's window.
    struct Window {
        std::vector<u8> data;
        ImagePageInfo info;
    };
    Window window(UL first, UL n) const;
    std::vector<u8> imagePage(UL block, UL page) const;

    int program(UL first, UL n);
    int verify(UL first, UL n);
    // Reads blocks [first, first + n) from socket s; nullopt when it raised.
    std::vector<u8> read(int s, UL first, UL n, int* result);

    // Physical block of logical block b on socket s under plain skipping.
    UL skipPhys(int s, UL b) const;
    u32 row(UL block, UL page) const { return block * pagesPerBlk + page; }
    std::vector<u8> stored(int s, UL block, UL page) const;
    int verdictsFor(int socketBit) const;
    // The host got exactly one verdict, this one (socket bits in the low four bits of the mask).
    void expectOneVerdict(AlgorithmTypes::DEV_OP_E op, u32 socketBits, u64 address) const;

    sim::BoardConfig cfg;
    // The FPGA of the state-machine road: two page-RAM halves that hold a 4320-byte page.
    u16 smVersion = 0xF116;
    u8 smRevision = 4;
    std::array<std::set<UL>, 4> bad{{{5, 9, 63}, {3, 30}, {}, {1, 2, 31, 40}}};
    DEVPARMS parms{};
    StdNandParamsPins np{};
    StdNand* nand = nullptr;
    UL pagesPerBlk = 8, devBlocks = 64;
};

}  // namespace progtest
