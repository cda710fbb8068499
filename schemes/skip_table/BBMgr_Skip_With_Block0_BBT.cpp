#include "BBMgr_Skip_With_Block0_BBT.h"

#include <cstring>
#include <vector>

#include "BchCodes.h"
#include "LM_Phapi.h"
#include "byteorder.h"
#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Skip_With_Block0_BBT";

BBMgr_Skip_With_Block0_BBT::BBMgr_Skip_With_Block0_BBT(BBM_CTOR_PARAMS)
    : BBMgr_Skip(BBM_CTOR_ARGS),
      m_BbtBytes_p(*this, kFile),
      m_Block0Pages_p(*this, kFile),
      m_BBTPages(1),
      m_Overrun(0) {}

BadBlockMgr* BBMgr_Skip_With_Block0_BBT::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_Skip_With_Block0_BBT>(p);
}

void BBMgr_Skip_With_Block0_BBT::Initialize() {
    BadBlockMgr::Initialize();
    m_flashapi_p->BlockEnableSet(1, 0, 1);
    m_flashapi_p->BlockEnableCommit();
    const UL B = m_mainarea_sz_bytes;
    m_BBTPages = 1;
    if (m_dev_blocks + kTableAt >= B) m_BBTPages = (m_dev_blocks + kTableAt - B + B - 1) / B + 1;
    dbgprintf("m_BBTPages = %d", int(m_BBTPages));
    // The sectors must fill the main area and fit the page, and the table block 0.
    const UL S = Sectors();
    if (S == 0 || B % kSectorData || kPrefix + kSector * S > m_page_sz_bytes || m_BBTPages > m_pages_per_blk) {
        Raise(553, __LINE__, kFile, "The block-0 table does not fit this page or block size.");
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_BbtBytes_p.Get(s, m_dev_blocks + 16, __LINE__, "Malloc is not successful.")) return;
        if (!m_Block0Pages_p.Get(s, m_BBTPages * m_page_sz_bytes + 100, __LINE__, "Malloc is not successful.")) return;
    }
    dbgprintf("Alg Build date %s %s", __DATE__, __TIME__);
}

void BBMgr_Skip_With_Block0_BBT::BlockNumTranslate(UL block, UL* phys) {
    if (block == 0) BlockNumTranslate(0, phys, 0);
    else BlockNumTranslate(block + kShift, phys, kFirstImageBlock);
    if (block == 1)
        dbgprintf("Logic 1 => 0x%X, 0x%X, 0x%X, 0x%X", unsigned(phys[0]), unsigned(phys[1]), unsigned(phys[2]),
                  unsigned(phys[3]));
}

void BBMgr_Skip_With_Block0_BBT::BlockNumTranslate(UL block, UL* phys, UL from) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = SkipTranslateSocket(s, block, from);
        // A socket failed at power-up for this overrun is out of the job.
        if (phys[s] >= m_dev_blocks && !(m_Overrun & (1u << s))) {
            Raise(40, __LINE__, kFile, nullptr);
            return;
        }
    }
}

UL BBMgr_Skip_With_Block0_BBT::NumBlocksProgGet() { return SkipBlocksProg(); }

UL BBMgr_Skip_With_Block0_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Skip_With_Block0_BBT::BadBlocksReadNotify() {
    int r = BadBlockMgr::BadBlocksReadNotify();
    // Blocks 1 to 4 all bad: those sockets leave the job together.
    u16 allFour = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        int found = 0;
        for (UL i = 0; list && i < m_BadBlkListed[s]; ++i)
            if (list[i].block >= 1 && list[i].block <= 4) ++found;
        if (found == 4) allFour = u16(allFour | (1u << s));
    }
    if (allFour && m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, allFour, 0, 1) == 0) r = 1;

    // A socket whose last image block would land past the part leaves the job
    // now, not mid-program.
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    const UL n = NumBlocksProgGet();
    m_Overrun = 0;
    for (int s = 0; s < MAX_SOCKET_NUM && n > 1; ++s) {
        if (SkipTranslateSocket(s, n - 1 + kShift, kFirstImageBlock) < m_dev_blocks) continue;
        m_Overrun = u16(m_Overrun | (1u << s));
        if ((active & (1u << s)) && !FailSocketf(s, "Image block %u lands beyond the device on Skt%d", unsigned(n - 1),
                                                 int(SocketNumChange(UL(s) + 1))))
            r = 1;
    }

    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* table = m_BbtBytes_p[s];
        if (!table) continue;
        std::memset(table, kGood, m_dev_blocks);
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        for (UL i = 0; list && i < m_BadBlkListed[s]; ++i)
            if (list[i].block < m_dev_blocks) table[list[i].block] = kBad;
    }
    return r;
}

void BBMgr_Skip_With_Block0_BBT::GenECC4WholePage(UC* page) const {
    for (UL j = 0; j < Sectors(); ++j) {
        UC* parity = page + kPrefix + kSector * j + kSectorData;
        if (j == 0) ImxBch8Encoder::CalcBCH8m3ECC(8, 8 * (kPrefix + kSectorData), 0, page, parity);
        else ImxBch8Encoder::CalcBCH8m3ECC(8, 8 * kSectorData, 0, page + kPrefix + kSector * j, parity);
    }
}

void BBMgr_Skip_With_Block0_BBT::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    if (block != 0 || page >= m_BBTPages) return;
    const UC* image = buf[0];
    if (!image) return;
    const UL B = m_mainarea_sz_bytes, P = m_page_sz_bytes, S = Sectors(), D = m_dev_blocks;
    std::vector<UC> work(P);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* area = m_Block0Pages_p[s];
        const UC* table = m_BbtBytes_p[s];
        if (!area || !table) {
            Raise(552, __LINE__, kFile, "no enough memory for buff");
            return;
        }
        UC* p = area + page * P;
        std::memcpy(p, image, P);
        for (UL j = 0; j < S; ++j) std::memcpy(&work[kSectorData * j], p + kPrefix + kSector * j, kSectorData);
        if (page == 0) {
            bo::store_le32(&work[kCountAt], u32(m_BadBlkListed[s]));
            std::memcpy(&work[kTableAt], table, B - kTableAt < D ? B - kTableAt : D);
        } else {
            const UL from = page * B - kTableAt, left = D + kTableAt - page * B;
            std::memcpy(&work[0], table + from, B < left ? B : left);
        }
        for (UL j = 0; j < S; ++j) std::memcpy(p + kPrefix + kSector * j, &work[kSectorData * j], kSectorData);
        GenECC4WholePage(p);
        buf[s] = p;
    }
    mode = DATA_MODE_PER_SOCKET;
}

BBMgr_Skip_With_Block0_BBT::~BBMgr_Skip_With_Block0_BBT() {
    m_BbtBytes_p.Release();
    m_Block0Pages_p.Release();
    dbgprintf("BBMgr_Skip: dtor");
}

BBM_REGISTER_SCHEME("Skip With Block0 BBT", 0x133, "..\\BBMgr_Skip_With_Block0_BBT",
                    &BBMgr_Skip_With_Block0_BBT::Construct)
