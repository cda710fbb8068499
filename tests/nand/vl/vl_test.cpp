// The accelerated (Velocitor) road as the host drives it: a streamed image
// programmed and verified on four sockets, against the processor road.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "BadBlockMgr.h"
#include "HostFixture.h"
#include "LM_Phapi.h"
#include "MassStorage.h"
#include "StdNand_MT29FOTP.h"

namespace {

using testkit::HostFixture;

constexpr u32 kPageBytes = 4320;
constexpr u32 kPages = 64;
// 64 pages of 4320 bytes make 276480 bytes a block, so the four-block image is 1105920 bytes long.
constexpr u32 kBlockBytes = kPages * kPageBytes;
constexpr u32 kBlocks = 4;
// The page whose data differ per socket: socket bit 3 gets a page of its own.
constexpr u32 kSetBlock = 1, kSetPage = 5;

std::vector<u8> ImageBytes() {
    std::vector<u8> img(kBlocks * kBlockBytes);
    // The fixed seed gives the same bytes on each run, so a failed comparison can be repeated.
    u32 x = 0x12345678;
    for (auto& b : img) {
        x = x * 1103515245u + 12345u;
        b = u8(x >> 16);
    }
    // An image for this part carries no bad-block mark: the mark bytes of the
    // mark pages (spare byte 0 of pages 0 and 1) stay erased.
    for (u32 b = 0; b < kBlocks; ++b)
        for (u32 p = 0; p < 2; ++p) img[b * kBlockBytes + p * kPageBytes + 4096] = 0xFF;
    return img;
}
std::vector<u8> OwnPage() {
    std::vector<u8> p(kPageBytes);
    // Folding in i >> 8 keeps the 256-byte stretches of the page from being alike: byte 0 is 0xA5,
    // byte 256 is 0xA4.
    for (u32 i = 0; i < kPageBytes; ++i) p[i] = u8(0xA5 ^ i ^ (i >> 8));
    return p;
}

// Identity translation over the image; one page has per-socket data. With a
// pseudo window (the accelerated road) the scheme fills the pseudo page itself.
class SocketPageScheme : public BadBlockMgr {
public:
    explicit SocketPageScheme(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS) {}
    void BlockNumTranslate(UL block, UL* phys) override {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = block;
    }
    UL NumBlocksProgGet() override { return progBlocks; }
    UL NumBlocksReadGet() override { return progBlocks; }
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override {
        if (block == kSetBlock && page == kSetPage) {
            mode = DATA_MODE_PER_SOCKET;
            UC* common = nullptr;
            if (impi.data_src_type == 1) {
                const auto& img = *image;
                // Block 1, page 5 is image page 69, at byte 298080. For this source type it is
                // copied to beg_data_p, and that copy then serves sockets 0 to 2.
                std::memcpy(impi.beg_data_p, img.data() + (kSetBlock * kPages + kSetPage) * kPageBytes, kPageBytes);
                common = impi.beg_data_p;
            } else {
                BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
                common = buf[0];
                // The base call receives mode by reference and may change it, so the per-socket
                // mode is set again after it.
                mode = DATA_MODE_PER_SOCKET;
            }
            for (int s = 0; s < 3; ++s) buf[s] = common;
            // Socket 3 gets a pointer into own itself, so own must not be resized or reassigned
            // while a pass is running.
            buf[3] = own.data();
            return;
        }
        BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
        // The shift moves one page's pointer off its place in the data, which the last pass of
        // RefusedSeekStopAndForeignBufferEndThePass needs to provoke error 553.
        if (shifted && block == 2 && page == 0) buf[0] += 4;
    }
    // These are static so that a test can steer the scheme without holding the object BBSchemeNew
    // makes. They outlive a test, so build() sets all four again; image points into the current
    // fixture and is good only as long as that fixture lives.
    static inline UL progBlocks = kBlocks;
    static inline bool shifted = false;
    static inline const std::vector<u8>* image = nullptr;
    static inline std::vector<u8> own;
};

enum class Road { Velocitor, Processor };

// A test calls build() once, may then change window, the scheme's statics or the host, and runs
// program() and verify() on the same window. Results are read from the simulated parts, the mass
// storage and the host's verdict and error lists.
class VlTest : public HostFixture {
protected:
    // The order matters: the board and host come first, the algorithm gets its host pointer before
    // Initialize, and the scheme is swapped between Initialize and PowerUp so that power-up
    // already runs with the test's scheme.
    void build(Road road) {
        sim::BoardConfig cfg;
        cfg.part.onDieEcc = true;
        if (road == Road::Velocitor) {
            cfg.fpgaVersion = 0xF117;
            cfg.fpgaRevision = 2;
        }
        useBoard(std::make_unique<sim::Board>(cfg));
        registerHost();
        LM_Phapi::SetGangSktMode(0xF);
        host.setValue("Bad block handling type", 1);
        image = ImageBytes();
        host.setImage(image);
        board->massStorage().connect(host);
        SocketPageScheme::progBlocks = kBlocks;
        SocketPageScheme::shifted = false;
        SocketPageScheme::image = &image;
        SocketPageScheme::own = OwnPage();

        root = AlgoCreate();
        root->ProgApiPtrSet(&host);
        nand = dynamic_cast<StdNand*>(root);
        ASSERT_TRUE(host.callVoid([&] { root->Initialize(); }));
        BadBlockMgr::BB_SCHEME_PARAMS p{4096, 4096, 64, 80, 4096, 224, &host, 8, 0, 0, 0, 0, 0};
        // Initialize has left a scheme in m_bb_mgr_p. It is deleted before the pointer is
        // overwritten, and the new one needs its own Initialize because the algorithm's has
        // already run.
        nand->m_bb_mgr_p->DeleteObj();
        nand->m_bb_mgr_p = BBSchemeNew<SocketPageScheme>(&p);
        nand->m_bb_mgr_p->Initialize();
        ASSERT_TRUE(host.callVoid([&] { root->PowerUp(); }));
        // Confirms that the board's FPGA settings really selected the wanted road; otherwise both
        // parameters could pass on the same one.
        EXPECT_EQ(nand->IsSupported(AlgorithmTypes::ALG_QUERY_VELOCITOR, nullptr), road == Road::Velocitor);

        // The window works on a copy, so a test can compare it with image afterwards and see
        // whether a pass wrote into it.
        windowData = image;
        window.beg_data_p = windowData.data();
        // The end pointer is inclusive: it names the last byte, not the one after it.
        window.end_data_p = windowData.data() + windowData.size() - 1;
        window.beg_sector = 0;
        window.num_sectors = kBlocks;
        window.data_src_type = 4;
        // The host primes its stream at the window it presents.
        board->massStorage().seek(0);
    }
    // nand is the same object as root seen through a cast, so only root is destructed.
    ~VlTest() override { ZLAlgorithm::AlgorithmDestruct(root); }

    // An empty result goes with an error recorded at the host, while a value is what Program
    // itself returned: 0 for a finished pass, 1 for a stopped one.
    std::optional<int> program() {
        host.watchWindow(window);
        return host.call([&] { return static_cast<AlgImagePaging*>(nand)->Program(window); });
    }
    std::optional<int> verify() {
        host.watchWindow(window);
        return host.call([&] { return static_cast<AlgImagePaging*>(nand)->Verify(window); });
    }
    std::vector<u8> imagePage(u32 b, u32 p) const {
        auto at = image.begin() + std::ptrdiff_t((b * kPages + p) * kPageBytes);
        return std::vector<u8>(at, at + kPageBytes);
    }
    void expectViolationsFree() {
        for (const auto& v : board->protocolViolations()) ADD_FAILURE() << v;
        for (const auto& v : board->massStorage().violations()) ADD_FAILURE() << v;
    }

    std::vector<u8> image, windowData;
    ImagePageInfo window;
    ZLAlgorithm* root = nullptr;
    StdNand* nand = nullptr;
};

// The roads are not compared with each other directly; each must leave the same expected pages on
// the parts.
class VlRoadTest : public VlTest, public ::testing::WithParamInterface<Road> {};

TEST_P(VlRoadTest, StreamedImageLandsAsOnTheProcessorRoadAndVerifyFindsABitFlip) {
    build(GetParam());
    const auto programmed = program();
    // The errors are listed before the assertion on the result, since that assertion would end the
    // test without showing the cause.
    for (auto& e : host.errors()) ADD_FAILURE() << e.code << " " << e.file << ":" << e.line << " " << e.message;
    ASSERT_EQ(programmed, 0);
    EXPECT_TRUE(host.verdicts().empty());
    for (int s = 0; s < 4; ++s)
        for (u32 b = 0; b < kBlocks; ++b)
            for (u32 p = 0; p < kPages; ++p) {
                const bool own = s == 3 && b == kSetBlock && p == kSetPage;
                const auto want = own ? SocketPageScheme::own : imagePage(b, p);
                ASSERT_EQ(board->part(u32(s)).readPage(b * kPages + p), want) << s << " " << b << " " << p;
            }
    if (GetParam() == Road::Velocitor) {
        EXPECT_GT(board->massStorage().loads(), 0u);
    }
    // The first verify must leave the verdict list empty, so that the single verdict expected
    // after the flip can only come from the flip.
    ASSERT_EQ(verify(), 0);
    EXPECT_TRUE(host.verdicts().empty());

    // A bit read back flipped on socket bit 2 fails that socket at its page.
    board->part(2).flipBits(2 * kPages + 9, {77});
    // A mismatch does not change the return value: the pass still answers 0 and reports the
    // failing socket through a verdict.
    ASSERT_EQ(verify(), 0);
    ASSERT_EQ(host.verdicts().size(), 1u);
    EXPECT_EQ(host.verdicts()[0].op, AlgorithmTypes::VERIFY);
    EXPECT_EQ(host.verdicts()[0].mask, 0x4u);
    // The address holds the block above bit 12 and the page below it: block 2, page 9 is 0x2009,
    // while the part's own page number is 2 * 64 + 9 = 137.
    EXPECT_EQ(host.verdicts()[0].address, (2u << 12) | 9u);
    expectViolationsFree();
}

INSTANTIATE_TEST_SUITE_P(Roads, VlRoadTest, ::testing::Values(Road::Velocitor, Road::Processor),
                         [](const auto& i) { return i.param == Road::Velocitor ? "Velocitor" : "Processor"; });

TEST_F(VlTest, ADeselectedBlockKeepsTheStreamInStep) {
    build(Road::Velocitor);
    host.select(1, 1, false);
    ASSERT_EQ(program(), 0);
    // Blocks 2 and 3 are the real check: if the stream did not move past the 276480 bytes of block
    // 1, they would receive data from the wrong place.
    for (u32 b : {0u, 2u, 3u})
        for (u32 p : {0u, 31u, 63u}) {
            EXPECT_EQ(board->part(0).readPage(b * kPages + p), imagePage(b, p)) << b;
        }
    EXPECT_EQ(board->part(0).page(1 * kPages), nullptr);
    expectViolationsFree();
}

TEST_F(VlTest, ANewStreamIsReadToTheWindowsEndAndASecondPassDoesNotSeek) {
    build(Road::Velocitor);
    SocketPageScheme::progBlocks = 2;  // the scheme's image ends before the window's
    auto& ms = board->massStorage();
    ASSERT_EQ(program(), 0);
    // Loads after the primed 16 units cover the whole window.
    EXPECT_EQ(ms.endOfPassPosition(), u64(kBlocks) * kBlockBytes - 0x2000);
    // The rest of the window is read from the stream but not programmed, so block 2 stays
    // untouched.
    EXPECT_EQ(board->part(0).page(2 * kPages), nullptr);
    EXPECT_TRUE(debugText().find("_VL() blk 2 to 3 - Calc CRC\n") != std::string::npos);
    // The drained pages went to the module's own buffer: the host's window is as it was handed out.
    EXPECT_TRUE(windowData == image);
    EXPECT_TRUE(host.windowErrors().empty());
    // The program pass's traces are dropped here, so the search for a seek below sees only those
    // of verify.
    ose::DebugChannel::instance().clear();
    ASSERT_EQ(verify(), 0);
    // Two blocks are 552960 bytes; less the 8192 primed ones, the pass ends at 544768, against
    // 1097728 after programming.
    EXPECT_EQ(ms.endOfPassPosition(), u64(2) * kBlockBytes - 0x2000);  // no drain
    EXPECT_EQ(debugText().find("runnning Seek"), std::string::npos);
    EXPECT_TRUE(host.verdicts().empty());
    expectViolationsFree();
}

TEST_F(VlTest, RefusedSeekStopAndForeignBufferEndThePass) {
    build(Road::Velocitor);
    auto& ms = board->massStorage();
    ms.refuseSeeks(true);
    // build() left the stream at 0, so an offset of 276480 forces a seek, and the refusal ends the
    // pass with error 689.
    window.ms_offset = kBlockBytes;  // not where the stream stands
    EXPECT_EQ(program(), std::nullopt);
    EXPECT_EQ(host.errors().back().code, 689u);
    ms.refuseSeeks(false);

    window.ms_offset = ~u64(0);
    // The poll count runs on from the earlier pass, so the stop is set relative to it and falls on
    // the next poll.
    host.stopAtPoll(host.polls() + 1);
    EXPECT_EQ(program(), 1);  // stopped
    host.stopAtPoll(0);

    SocketPageScheme::shifted = true;
    EXPECT_EQ(program(), std::nullopt);
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "buf_p != data_pp[0]");
    EXPECT_TRUE(host.memoryErrors().empty());
}

}  // namespace
