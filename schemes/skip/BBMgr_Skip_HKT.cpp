#include "BBMgr_Skip_HKT.h"

#include <cstring>

#include "ParityCodes.h"
#include "TableBlocks.h"
#include "byteorder.h"
#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Skip_HKT";

BBMgr_Skip_HKT::BBMgr_Skip_HKT(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS), m_HktPage_p(*this, kFile), m_marks(*this, kFile, 0) {}

BadBlockMgr* BBMgr_Skip_HKT::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_HKT>(p); }

void BBMgr_Skip_HKT::Initialize() {
    using namespace SpecialBBMarkDesc;
    BadBlockMgr::Initialize();
    if (m_bytes_per_word != 1 && m_bytes_per_word != 2) {
        Raise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
        return;
    }
    // The mark descriptor is given for an 8-bit bus only.
    if (m_bytes_per_word == 2) {
        Raise(553, __LINE__, kFile, "Skip with HKT supports 8-bit devices only.");
        return;
    }
    if (!m_marks.m_SpecialBBMark_p) {
        // Marks at spare bytes 0 and 53, the end code at entry 54.
        if (!m_marks.NewMarkDesc(kMarkEntries - 1, kMarkEntries)) return;
        m_marks.SetMark(0, BBMARK_POS_HIGH);
        m_marks.SetMark(53, BBMARK_POS_HIGH);
    }
    m_HktPage_p.Allocate(MAX_SOCKET_NUM, m_page_sz_bytes, __LINE__, "Allocation of HKT Failed.");
}

UL BBMgr_Skip_HKT::NumBlocksProgGet() { return SkipBlocksProg(); }
// Reads stop below the four top blocks (none on an image of fewer blocks).
UL BBMgr_Skip_HKT::NumBlocksReadGet() {
    const UL n = NumBlocksProgGet();
    return n > kTopBlocks ? n - kTopBlocks : 0;
}

UL BBMgr_Skip_HKT::Translate(int s, UL block, UL from) const {
    const UL n = SkipBlocksProg();
    if (block + kTopBlocks < n) return SkipTranslateSocket(s, block, from);
    // Down from the top past the bad blocks there: N' - 1 is the highest good block.
    const BadBlockMgr& self = *this;
    return tableblocks::NthGoodFromTop(self, s, UL(n - 1 - block), UL(m_dev_blocks - 1), UL(0));
}

void BBMgr_Skip_HKT::BlockNumTranslate(UL block, UL* phys) { BlockNumTranslate(block, phys, 0); }

void BBMgr_Skip_HKT::BlockNumTranslate(UL block, UL* phys, UL from) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = Translate(s, block, from);
        if (block + kTopBlocks < SkipBlocksProg() && phys[s] >= m_dev_blocks) {
            Raise(40, __LINE__, kFile, nullptr);
            return;
        }
    }
}

int BBMgr_Skip_HKT::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    // A socket whose skipped image would reach its four top blocks leaves the job.
    const UL n = SkipBlocksProg();
    if (n >= kTopBlocks)
        tableblocks::GuardTableBlocks(*this, n, [&](int s, UL l) { return Translate(s, l, 0); },
                                      {n - 4, n - 3, n - 2, n - 1});
    return 0;
}

void BBMgr_Skip_HKT::PatchHeader(int s, const UC* image, UC* page) const {
    std::memcpy(page, image, m_page_sz_bytes);
    const BB_LIST_ENTRY* bad = m_BadBlkList_p[s].get();
    const UL n = bad ? m_BadBlkListed[s] : 0;
    auto field = [&](UL at) { return at + 4 <= m_page_sz_bytes ? bo::load_le32(page + at) : 0u; };
    auto put = [&](UL at, u32 v) {
        if (at + 4 <= m_page_sz_bytes) bo::store_le32(page + at, v);
    };

    u32 v = field(kBlockNumberAt);
    for (UL i = 0; i < n && bad[i].block <= v; ++i) ++v;
    put(kBlockNumberAt, v);
    put(kCountAt, n);

    u32 t[16];
    for (UL j = 0; j < 15; ++j) t[j] = field(EntryAt(j));
    t[15] = field(kTopEntryAt);
    UL k = 14;
    for (UL j = 1; j <= 14; ++j)
        if (t[j] <= t[j - 1]) {
            k = j;
            break;
        }
    for (UL i = 0; i < n; ++i)
        for (UL j = 0; j < k; ++j)
            if (bad[i].block <= t[j]) ++t[j];
    for (UL j = 0; j < k; ++j) put(EntryAt(j), t[j]);
    for (UL i = n; i > 0; --i)
        if (bad[i - 1].block >= t[15]) --t[15];
    put(kTopEntryAt, t[15]);

    for (UL sct = 0; sct < kSectors; ++sct) {
        const UL at = kSector * sct;
        if (at + kSectorEccAt + 3 > m_page_sz_bytes) break;
        hkt::make_ecc_256word(page + at, page + at + kSectorEccAt);
    }
}

void BBMgr_Skip_HKT::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    if (page != 0 || block + kTopBlocks < NumBlocksProgGet()) return;
    const UC* image = buf[0];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* p = m_HktPage_p[s];
        if (!p || !image) return;
        PatchHeader(s, image, p);
    }
    m_HktPage_p.HandOut(mode, buf, true);
}

void BBMgr_Skip_HKT::PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGetRead(block, page, buf, impi);
}

BBMgr_Skip_HKT::~BBMgr_Skip_HKT() {
    dbgprintf("BBMgr_Skip_HKT: dtor\n");
    m_HktPage_p.Release();
}

BBM_REGISTER_SCHEME("Skip with HKT", 0x54, "..\\BBMgr_Skip_HKT", &BBMgr_Skip_HKT::Construct)
