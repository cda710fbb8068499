#include "BBMgr_Skip_DBBT_MPF_iMX6_D3.h"

#include <cstring>

#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"iMX ETFS Partition - Erased Block Start #",
                                                  "iMX ETFS Partition - Scan"};

namespace {
const char* const kFile = "..\\BBMgr_Skip_DBBT_MPF_iMX6_D3";

// This file's own texts and setting names; the rest are the BCH16 file's.
struct Texts {
    const char* bbFound = "BB found, Skt=%d PartitionStart=%d, i=%d, LogBlk=%d, Map2block=%d PartitionEnd=%d";
    const char* erasedStart = "m_ETFS_Erased_Block_Start = %d\n";
    const char* erasedStartSetting = "iMX ETFS Partition - Erased Block Start #";
    const char* scanSetting = "iMX ETFS Partition - Scan";
};
const Texts kText;
}  // namespace

const imxboot::Rule& BBMgr_Skip_DBBT_MPF_iMX6_D3::BootRule() {
    static const imxboot::Rule rule = [] {
        // The BCH16 file's texts (its template load line too) and partition
        // reading (the End test as each partition is read).
        imxboot::Rule r = BBMgr_Skip_DBBT_MPF_BCH16_iMX6::BootRule();
        r.file = kFile;
        r.timingLine = nullptr;
        // Every field 2 bytes further in: the data area begins at byte 12.
        r.format.signatureAt = 16;
        r.format.versionAt = 20;
        r.format.pagesAt = 28;
        r.format.countAt = 16;
        r.format.entriesAt = 20;
        r.format.reservedAt = 12;
        r.format.templateOnly = true;
        r.format.codeEmptyTable = true;
        r.fwStart = 16;
        r.fcbCopies = 8;
        r.dbbtCopies = 8;
        r.chipIdPage = false;
        // The model's names of these two settings; no withheld-socket or DBBT page line.
        const imxboot::Texts model;
        r.texts.debugSetting = model.debugSetting;
        r.texts.fwStartSetting = model.fwStartSetting;
        r.texts.deviceBadIgnored = nullptr;
        r.texts.dbbtPageLine = nullptr;
        return r;
    }();
    return rule;
}

BBMgr_Skip_DBBT_MPF_iMX6_D3::BBMgr_Skip_DBBT_MPF_iMX6_D3(BBM_CTOR_PARAMS)
    : ImxBootArea(BBM_CTOR_ARGS, BootRule(),
                  std::make_unique<imxboot::Bch8Ecc13Coder>(*this, kFile, BootRule().texts.malloc)) {
    Coder().m_pBchEcc = std::make_unique<BCH_ECC_IMX>(m_flashapi_p);
    BBMgr_Skip_DBBT_MPF_BCH16_iMX6::FrameTexts(m_frame.m_rule);
    m_frame.m_rule.inPlaceFound = nullptr;  // every bad block of the walk is traced by the scheme
}

BBMgr_Skip_DBBT_MPF_iMX6_D3::~BBMgr_Skip_DBBT_MPF_iMX6_D3() {
    if (m_EtfsMarkerPage && m_flashapi_p) m_flashapi_p->MemFree(m_EtfsMarkerPage);
    m_EtfsMarkerPage = nullptr;
}

BadBlockMgr* BBMgr_Skip_DBBT_MPF_iMX6_D3::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_Skip_DBBT_MPF_iMX6_D3>(p);
}

void BBMgr_Skip_DBBT_MPF_iMX6_D3::ReadMoreSettings() {
    m_ETFS_Erased_Block_Start = kAllOnes;
    m_EtfsScan = kAllOnes;
    m_flashapi_p->SFValueGet(kText.erasedStartSetting, &m_ETFS_Erased_Block_Start);
    m_flashapi_p->SFValueGet(kText.scanSetting, &m_EtfsScan);
}

void BBMgr_Skip_DBBT_MPF_iMX6_D3::Initialize() {
    ImxBootArea::Initialize();
    const UL P = m_page_sz_bytes;
    if (!m_EtfsMarkerPage) {
        m_EtfsMarkerPage = static_cast<UC*>(m_flashapi_p->MemAlloc(P));
        if (!m_EtfsMarkerPage) {
            Raise(553, __LINE__, kFile, m_boot.texts.malloc);
            return;
        }
    }
    std::memset(m_EtfsMarkerPage, 0xFF, P);
    if (P >= 16) std::memcpy(m_EtfsMarkerPage + 8, kEtfsMarker, 8);
    const UL used = m_frame.m_UsedPartitions;
    m_LastPartStart = used ? m_frame.m_PartStart[used - 1] : kAllOnes;
    // The last partition in use never fails a socket for lack of spare blocks.
    if (used > 2) m_frame.m_rule.budgetBelowStart = m_LastPartStart;
}

void BBMgr_Skip_DBBT_MPF_iMX6_D3::TraceBadBlocks(int s) {
    if (DebugLevel() == 0) return;
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    const UL listed = list ? m_BadBlkListed[s] : 0;
    const UL inPlaceBelow = m_frame.m_rule.inPlaceBelow;
    for (UL j = 0; j < m_frame.m_UsedPartitions; ++j) {
        if (!m_frame.IsPartitionUsed(j)) continue;
        const UL start = m_frame.m_PartStart[j], end = m_frame.m_PartEnd[j];
        UL i = 0, phys = start;
        while (i < listed && list[i].block < start) ++i;
        for (u64 l = start; l <= end; ++l, ++phys) {
            // A skipped bad block moves the walk on; one kept in place holds the logical block.
            while (i < listed && list[i].block == phys) {
                ++i;
                const bool skip = j >= inPlaceBelow;
                if (skip) ++phys;
                Postf(kText.bbFound, 4 - s, int(j), int(i), int(l), int(phys), int(end));
                if (!skip) break;
            }
        }
    }
}

void BBMgr_Skip_DBBT_MPF_iMX6_D3::ImagePagePlan(UL block, UL page, const UC* image, DATA_MODE_E& mode, UC** buf) {
    if (m_LastPartStart == kAllOnes || block < m_LastPartStart) return;
    if (m_ETFS_Erased_Block_Start == kAllOnes) {
        if (m_EtfsScan < m_dev_blocks) {
            m_ETFS_Erased_Block_Start = m_EtfsScan;
        } else if (page == 0 && image && m_EtfsMarkerPage &&
                   std::memcmp(image, m_EtfsMarkerPage, m_page_sz_bytes) == 0) {
            m_ETFS_Erased_Block_Start = block;
            dbgprintf(kText.erasedStart, int(block));
        }
    }
    // An erased ETFS block gets its first page only.
    if (block < m_ETFS_Erased_Block_Start || page == 0) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = nullptr;
    mode = DATA_MODE_PER_SOCKET;
}

BBM_REGISTER_SCHEME("Skip DBBT MPF iMX6 D3", 0x156, kFile, &BBMgr_Skip_DBBT_MPF_iMX6_D3::Construct)
