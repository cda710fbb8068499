/*
 * Sets up a simulated board of four sockets, powers up the device algorithm on it and drives
 * program, verify and read over windows of a computed image. start() must run first, since the
 * other calls need the board and the algorithm it creates. A test scheme registered here gives
 * each socket different page data; it and the tests share one configuration object and one
 * function for the expected bytes. The remaining helpers translate logical to physical blocks and
 * check what the parts store and which verdicts the host received.
 */
#include "ProgramFixture.h"

#include <cstring>

#include "BBMgr_Skip.h"
#include "lm_alg.h"

namespace progtest {

// One object for the whole process, because the scheme is built by the algorithm and the test has
// no other way to reach it. It outlives a single test, so the fixture's destructor sets it back to
// the defaults.
PerSocketConfig& perSocket() {
    static PerSocketConfig c;
    return c;
}

// An empty result means that the socket gets no data for this page. An image byte 0xA5 becomes
// 0xB4 on socket 0 and 0x96 on socket 2, so data sent to the wrong socket cannot match.
std::vector<u8> perSocketPage(const std::vector<u8>& image, UL page, int s) {
    const PerSocketConfig& c = perSocket();
    if (page == c.emptyPage || (page == c.partialPage && (s == 1 || s == 3))) return {};
    std::vector<u8> v = image;
    for (u8& b : v) b = u8(b ^ (0x11 * (s + 1)));
    return v;
}

namespace {

class PerSocketScheme : public BBMgr_Skip {
public:
    // The page size is known only once the base class is constructed, so the buffers are sized in
    // the body.
    explicit PerSocketScheme(BBM_CTOR_PARAMS) : BBMgr_Skip(BBM_CTOR_ARGS) {
        for (auto& b : m_buf) b.resize(m_page_sz_bytes);
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<PerSocketScheme>(p); }

    // The base class fetches the image page first, through a local pointer array so that buf is
    // left alone. The mode is set after that call, which also receives it by reference. The
    // pointers handed out lead into m_buf, so they hold one page per socket and the next call
    // overwrites their contents.
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override {
        UC* img[MAX_SOCKET_NUM] = {};
        BadBlockMgr::PageDataGet(block, page, mode, img, impi);
        mode = DATA_MODE_PER_SOCKET;
        const std::vector<u8> image(img[0], img[0] + m_page_sz_bytes);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            const std::vector<u8> d = perSocketPage(image, page, s);
            if (d.empty()) {
                buf[s] = nullptr;
                continue;
            }
            std::memcpy(m_buf[s].data(), d.data(), d.size());
            buf[s] = m_buf[s].data();
        }
    }
    int ErrorBitsAllowedPerPage(int) override { return perSocket().pageAllowance; }
    int TotallyErrorBitsAllowedInBlock(int) override { return perSocket().blockAllowance; }

private:
    std::vector<u8> m_buf[MAX_SOCKET_NUM];
};

}  // namespace
}  // namespace progtest

// A test selects this scheme by setting "Bad block handling type" to kPerSocketId before start().
BBM_REGISTER_SCHEME("Per-socket test data", progtest::kPerSocketId, "..\\PerSocketTest",
                    &progtest::PerSocketScheme::Construct)

namespace progtest {

// A test may already have destroyed the algorithm and set nand to null. This body runs before the
// base fixture is torn down, so the host still exists while the algorithm is destroyed.
ProgramFixture::~ProgramFixture() {
    if (nand) ZLAlgorithm::AlgorithmDestruct(nand);
    perSocket() = PerSocketConfig{};
}

// A test can call this again after destroying nand itself. The bad-block lists are copied into the
// board here, so changes to them have to come before the call. It returns void because the ASSERT
// macros need that.
void ProgramFixture::start(Road road, UL blocks, UL pages, UL maxBad) {
    devBlocks = blocks;
    pagesPerBlk = pages;
    cfg.part.geo.blocks = blocks;
    cfg.part.geo.pagesPerBlock = pages;
    cfg.fpgaVersion = road == Road::Cpu ? 0x000C : smVersion;
    cfg.fpgaRevision = road == Road::Cpu ? 0 : smRevision;
    for (int s = 0; s < 4; ++s) cfg.badBlocks[size_t(s)].assign(bad[size_t(s)].begin(), bad[size_t(s)].end());
    useBoard(std::make_unique<sim::Board>(cfg));
    board->attachHost(host);
    registerHost();
    LM_Phapi::SetGangSktMode(0xF);
    parms = _parms;
    np = alg_params;
    np.dev_blocks = blocks;
    np.img_blocks = blocks;
    np.pages_per_blk = pages;
    np.max_bad_blks = maxBad;
    // The shipped device class, so that its overrides are the ones tested.
    nand = StdNand_MT29FOTP::CreateObj(&parms, _pins, IntPellSectorGroups, &np, nullptr, nullptr, nullptr,
                                       AlgorithmTypes::ALGO_STDNAND_PAGED, 0, 0, 0, 0, 0, false);
    ASSERT_NE(nand, nullptr);
    nand->ProgApiPtrSet(&host);
    ASSERT_TRUE(host.callVoid([&] { nand->Initialize(); }));
    ASSERT_TRUE(powerUp());
    // Anything raised or failed during power-up would blur the later counts, so every entry is
    // listed as a test failure.
    for (const auto& v : host.verdicts())
        ADD_FAILURE() << "power-up verdict op " << v.op << " mask " << v.mask << " address " << v.address;
    for (const auto& e : host.errors()) ADD_FAILURE() << "error " << e.code << " " << e.message;
}

bool ProgramFixture::powerUp() {
    return host.callVoid([&] { nand->PowerUp(); });
}

std::vector<u8> ProgramFixture::imagePage(UL block, UL page) const {
    const UL bytes = nand->m_PageBytes;
    // Widened before multiplying, to keep large offsets from wrapping at 32 bits. Page 3 of block
    // 27 with 8 pages per block starts at 219 * 4320 = 946080.
    const u64 off = (u64(block) * pagesPerBlk + page) * bytes;
    std::vector<u8> v(bytes);
    for (UL i = 0; i < bytes; ++i) v[i] = imageByte(off + i);
    return v;
}

// The info points into the vector's own storage, so the Window must live as long as the info is
// used; a copy would still point into the original. n must be at least 1, as end_data_p is the
// last byte.
ProgramFixture::Window ProgramFixture::window(UL first, UL n) const {
    Window w;
    const UL bytes = nand->m_PageBytes;
    for (UL b = first; b < first + n; ++b)
        for (UL p = 0; p < pagesPerBlk; ++p) {
            const std::vector<u8> pg = imagePage(b, p);
            w.data.insert(w.data.end(), pg.begin(), pg.end());
        }
    const u64 off = u64(first) * pagesPerBlk * bytes;
    w.info.beg_data_p = w.data.data();
    w.info.end_data_p = w.data.data() + w.data.size() - 1;
    w.info.beg_data_offset = u32(off);
    w.info.beg_data_offset_hi = u32(off >> 32);
    w.info.beg_sector = first;
    w.info.num_sectors = n;
    w.info.data_src_type = 1;
    return w;
}

// A raised error becomes -1 and also fails the test here.
int ProgramFixture::program(UL first, UL n) {
    Window w = window(first, n);
    host.watchWindow(w.info);
    const int r = host.call([&] { return nand->Program(w.info); }).value_or(-1);
    if (r < 0)
        ADD_FAILURE() << "program raised " << host.errors().back().code << " " << host.errors().back().message
                      << " line " << host.errors().back().line;
    return r;
}

// Raising is an expected outcome for some tests, so -1 is returned without a test failure.
int ProgramFixture::verify(UL first, UL n) {
    Window w = window(first, n);
    host.watchWindow(w.info);
    return host.call([&] { return nand->Verify(w.info); }).value_or(-1);
}

std::vector<u8> ProgramFixture::read(int s, UL first, UL n, int* result) {
    Window w = window(first, n);
    // Overwrites the image bytes, so that data the read did not deliver cannot pass for a correct
    // result.
    std::fill(w.data.begin(), w.data.end(), u8(0xA5));
    LM_Phapi::SetSingleSktMode(u16(s + 1));
    *result = host.call([&] { return nand->Read(w.info); }).value_or(-1);
    // Later program and verify calls work on all four sockets, so the gang mode is restored, also
    // after a read that raised.
    LM_Phapi::SetGangSktMode(0xF);
    return w.data;
}

// Counts good blocks until b of them are passed. On socket 0, with 5 and 9 bad, logical block 8 is
// physical block 10. The search does not stop at the part's end, so b must be below its number of
// good blocks.
UL ProgramFixture::skipPhys(int s, UL b) const {
    UL phys = 0, good = 0;
    for (;; ++phys) {
        if (bad[size_t(s)].count(phys)) continue;
        if (good == b) return phys;
        ++good;
    }
}

// Reads the simulated part directly, without the algorithm. The block is physical, so a logical
// one goes through skipPhys() first.
std::vector<u8> ProgramFixture::stored(int s, UL block, UL page) const {
    return board->part(u32(s)).readPage(row(block, page));
}

void ProgramFixture::expectOneVerdict(AlgorithmTypes::DEV_OP_E op, u32 socketBits, u64 address) const {
    ASSERT_EQ(host.verdicts().size(), 1u);
    const auto& v = host.verdicts()[0];
    EXPECT_EQ(v.op, op);
    EXPECT_EQ(v.mask & 0xF, socketBits);
    EXPECT_EQ(v.address, address) << std::hex << "0x" << v.address;
}

// A verdict for several sockets counts for each of them: mask 0x5 adds one for socket 0 and one
// for socket 2.
int ProgramFixture::verdictsFor(int socketBit) const {
    int n = 0;
    for (const auto& v : host.verdicts()) n += (v.mask >> socketBit) & 1;
    return n;
}

}  // namespace progtest
