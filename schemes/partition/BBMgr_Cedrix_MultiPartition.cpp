#include "BBMgr_Cedrix_MultiPartition.h"

#include "PartitionEngine.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"CMP: BootCode Parition MaxBB",
                                                  "CMP: OS Image Parition Physical Block starts",
                                                  "CMP: Tokens Parition MaxBB",
                                                  "CMP: Tokens Parition Physical Block starts"};

static const char* const kFile = "..\\BBMgr_Cedrix_MultiPartition";

BBMgr_CedrixMP::BBMgr_CedrixMP(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS),
      m_dwBootCodeMaxBB(0),
      m_dwTokensMaxBB(0),
      m_dwTokensPhyStartBlock(0),
      m_dwOSImagePhyStartBlock(0) {
    dbgprintf("BBMgr_CedrixMP: contruct\n");
}

BadBlockMgr* BBMgr_CedrixMP::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_CedrixMP>(p); }

void BBMgr_CedrixMP::Initialize() {
    BadBlockMgr::Initialize();
    const struct {
        const char* name;
        UL* value;
        const char* missing;
    } settings[] = {
        {"CMP: BootCode Parition MaxBB", &m_dwBootCodeMaxBB, "Missed Special Feature 'CMP: BootCode Parition MaxBB'"},
        {"CMP: Tokens Parition MaxBB", &m_dwTokensMaxBB, "Missed Special Feature 'CMP: Tokens Parition MaxBB'"},
        {"CMP: Tokens Parition Physical Block starts", &m_dwTokensPhyStartBlock,
         "Missed CMP: Tokens Parition Physical Block starts'"},
        {"CMP: OS Image Parition Physical Block starts", &m_dwOSImagePhyStartBlock,
         "Missed CMP: OS Image Parition Physical Block starts'"},
    };
    for (const auto& s : settings)
        if (!m_flashapi_p->SFValueGet(s.name, s.value)) {
            Raise(553, __LINE__, kFile, s.missing);
            return;
        }
    if (m_dwBootCodeMaxBB > m_dwTokensPhyStartBlock) {
        Raise(553, __LINE__, kFile, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock");
        return;
    }
    if (m_dwTokensMaxBB >= m_dwOSImagePhyStartBlock - m_dwTokensPhyStartBlock) {
        Raise(553, __LINE__, kFile, "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock");
        return;
    }
    // The unsigned test above lets an OS image partition before the tokens partition through.
    if (m_dwOSImagePhyStartBlock < m_dwTokensPhyStartBlock) {
        Raise(553, __LINE__, kFile,
              "ERROR: 'CMP: OS Image Parition Physical Block starts' is below 'CMP: Tokens Parition Physical Block "
              "starts'");
        return;
    }
    for (UL b = m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB; b < m_dwTokensPhyStartBlock; ++b)
        m_flashapi_p->BlockEnableSet(1, b, 0);
    for (UL b = m_dwOSImagePhyStartBlock - m_dwTokensMaxBB; b < m_dwOSImagePhyStartBlock; ++b)
        m_flashapi_p->BlockEnableSet(1, b, 0);
    m_flashapi_p->BlockEnableCommit();
    dbgprintf("BBMgr_CedrixMP::Initialize ()\n");
    dbgprintf("BCPMAXBB=#%d, TPMAXBB=#%d,TPBS=#%d,OPBS=#%d\n", int(m_dwBootCodeMaxBB), int(m_dwTokensMaxBB),
              int(m_dwTokensPhyStartBlock), int(m_dwOSImagePhyStartBlock));
}

bool BBMgr_CedrixMP::IsReserveBlock(UL block) const {
    return (block >= m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB && block < m_dwTokensPhyStartBlock) ||
           (block >= m_dwOSImagePhyStartBlock - m_dwTokensMaxBB && block < m_dwOSImagePhyStartBlock);
}

UL BBMgr_CedrixMP::CommonGoodBlock() const {
    for (UL b = m_dev_blocks; b-- > 0;) {
        bool listed = false;
        for (int n = 0; n < MAX_SOCKET_NUM && !listed; ++n)
            listed = PartitionEngine::CountInRange([this, n](UL i) { return m_BadBlkList_p[n][i].block; },
                                                   m_BadBlkList_p[n] ? m_BadBlkListed[n] : 0, b, b) != 0;
        if (!listed) return b;
    }
    return PartitionEngine::kAllOnes;
}

void BBMgr_CedrixMP::BlockNumTranslate(UL block, UL* phys) {
    if (IsReserveBlock(block)) {
        const UL good = CommonGoodBlock();
        if (good == PartitionEngine::kAllOnes || NumBlocksProgGet() > good) {
            Raise(553, __LINE__, kFile, "Too many BadBlocks ERROR: Please use another chip to load!");
            return;
        }
        for (int n = 0; n < MAX_SOCKET_NUM; ++n) phys[n] = good;
        return;
    }
    const UL from = block < m_dwTokensPhyStartBlock    ? 0
                    : block < m_dwOSImagePhyStartBlock ? m_dwTokensPhyStartBlock
                                                       : m_dwOSImagePhyStartBlock;
    SkipTranslateChecked(block, phys, from, __LINE__, kFile);
}

UL BBMgr_CedrixMP::NumBlocksProgGet() {
    const UL room = m_dev_blocks - m_BlkBadMax + m_dwTokensMaxBB + m_dwBootCodeMaxBB;
    return m_img_blocks < room ? m_img_blocks : room;
}

UL BBMgr_CedrixMP::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_CedrixMP::BadBlocksReadNotify() {
    const int base = BadBlockMgr::BadBlocksReadNotify();
    if (base != 0) return base;
    int result = 0;
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) {
        const BB_LIST_ENTRY* list = m_BadBlkList_p[n].get();
        const UL listed = list ? m_BadBlkListed[n] : 0;
        auto bad = [list](UL i) { return list[i].block; };
        const UL boot = m_dwTokensPhyStartBlock
                            ? PartitionEngine::CountInRange(bad, listed, 0, m_dwTokensPhyStartBlock - 1)
                            : 0;
        const UL tokens = PartitionEngine::CountInRange(bad, listed, m_dwTokensPhyStartBlock,
                                                        m_dwOSImagePhyStartBlock - 1);
        bool alive = true;
        if (boot > m_dwBootCodeMaxBB)
            alive = FailSocketf(n, "There are too many bad blocks#%d in bootcode partition on DUT%d \n", int(boot), n);
        else if (tokens > m_dwTokensMaxBB)
            alive = FailSocketf(n, "There are too many bad blocks#%d in tokens partition on DUT%d \n", int(tokens), n);
        if (!alive) result = 1;
    }
    return result;
}

BBMgr_CedrixMP::~BBMgr_CedrixMP() { dbgprintf("BBMgr_CedrixMP: dtor\n"); }

BBM_REGISTER_SCHEME("Cedrix MultiPartition", 0x5d, "..\\BBMgr_Cedrix_MultiPartition", &BBMgr_CedrixMP::Construct)
