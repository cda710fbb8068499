#include "BBMgr_Skip_DBBT_MPF_iMX6_D3.h"

#include <cstring>

#include "dbg.h"

namespace {
const char* const kFile = "..\\BBMgr_Skip_DBBT_MPF_iMX6_D3";

// This file's setting names and texts, as it spells them (TAB characters
// where the model has spaces).
struct Texts {
    const char* markOffset = "Bad Block\tMarker Offset";
    const char* markMasks = "Bad Block\tMark Masks";
    const char* malloc = "Malloc\tis not successful.";
    const char* badTemplate = "Image:\tDBBT signature incorrect";
    const char* build = "BBMgr_IMX28_BBT built\ton %s %s - FW Blk:%d FCB:%x\tDBBT:%x\t%x %d %d dbg:%d";
    const char* startAfterEndLine = "Partition Table Error:\tPartition Start\taddress\texceeds\tend\taddress\t%x\t%d %d %d";
    const char* startAfterEnd = "Partition Start\taddress\texceeds\tend\taddress.";
    const char* lengthLine = "Partition\tTable Error: Partition length exceeds partition\tsize %x\t %d\t%d %d";
    const char* overlap = "Partition\toverlap.";
    const char* chipIdEnabled = "iMX28\t- Enabled CHIP_ID Block: %d";
    const char* width = "device\tdata width specified nither\t16 nor 8!?";
    const char* search = "Searching\tDBBT pageindex:#%d MaxBlk#:%d Psize:%X";
    const char* searchDebug = "Searching\tDBBT pageindex:#%d MaxBlk#:%x Psize:%X";
    const char* read = "Dut:%d Indx:%d, p_size:%x\tActive_dut:%x dut:%x, Adr:%x data: %x %x %x\t%x";
    const char* signatureFound = "DBBT-Signature found-\t   Dut:%d  indx:%d\tAdr: %x\tBB Countt: %x";
    const char* searchTable = "Searching\tDBBT table-\t\t Dut %d\t indx: %d  count: %x adr:0x0 BB\tCount: %x %x %x\t%x ";
    const char* tableFound = "DBBT-Table found in\tDut: %d\t indx: %d  BB Count: %x";
    const char* tablesHere = "\tTables here: DUT:  %x %x BB-cnt\t%d\t BB-Blk#: %d %d";
    const char* fcbSum = "FCB\tBlk:%d P:%d\tS:%x ChkSum32: %X%X%X%X\trecalculated & matched image.";
    const char* fcbEcc = "FCB\t Blk:%d\tP:%d S:%x ECC: %X <-> %X does not match\timage!";
    const char* fcbVerified = "FCB\tBlk:%d P:%d\tS:%x ECC-SED: recalculated & Verified with image.";
    const char* checkSum = "CheckSum32 :\t%4x\t%2x\t%2x\t%2x\t%2x\t";
    const char* parity = "Partity :\t%4x\t%2x\t%2x\t%2x\t%2x\t %2x %2x %2x %2x  %2x %2x %2x %2x  %2x %2x %2x %2x";
    const char* inPlaceBudget = "Not\tenough good\tblocks in partition\t%d on DUT%d\t\n";
    const char* budget = "Not\tenough blocks in partition %d on DUT%d \n";
    const char* traceHeader = "Skt P\tStartB EndB\tSize BB";
    const char* traceMapped = "SKT:%d, Blocks\tmapped %d --> %d";
    const char* traceNotUsed = "SKT:%d, Blocks mapped %d\t-->\tNot\tused";
    const char* tableQuery = "TableQuery\t pI, bchkI,\tpchkI  %d %d %d";
    const char* mixed = "Fresh and Reprogram\tdevices\tare\tmixed  skt:%x badDUT:%x\t%x";
    const char* wrongBlock = "Wrong Block # Passed\tIn";
    const char* flexmemcpy = "Flexmemcpy\tError\n";
    // The template's load line names the BCH16 scheme's file.
    const char* load = "BBMgr_Skip_DBBT_MPF_BCH16_iMX6::Initialize: loading %d bytes from\toffset %08X\n";
    const char* dtor = "IMX6 dtor %x";
    const char* bbFound = "BB found, Skt=%d PartitionStart=%d, i=%d, LogBlk=%d, Map2block=%d PartitionEnd=%d";
    const char* erasedStart = "m_ETFS_Erased_Block_Start = %d\n";
    const char* erasedStartSetting = "iMX ETFS Partition - Erased Block Start #";
    const char* scanSetting = "iMX ETFS Partition - Scan";
};
const Texts kText;

void FrameTexts(mpf::FrameRule& r) {
    r.budgetMessage = kText.budget;
    r.inPlaceBudget = kText.inPlaceBudget;
    r.inPlaceFound = nullptr;  // every bad block of the walk is traced by the scheme
    r.wrongBlock = kText.wrongBlock;
    r.marks.widthMessage = kText.width;
    r.marks.offsetName = kText.markOffset;
    r.marks.masksName = kText.markMasks;
    r.traceHeader = kText.traceHeader;
    r.traceMappedLine = kText.traceMapped;
    r.traceNotUsedLine = kText.traceNotUsed;
}
}  // namespace

const imxboot::Rule& BBMgr_Skip_DBBT_MPF_iMX6_D3::BootRule() {
    static const imxboot::Rule rule = [] {
        imxboot::Rule r;
        r.file = kFile;
        r.buildLine = kText.build;
        r.loadLine = kText.load;
        r.timingLine = nullptr;
        r.dtorLine = kText.dtor;
        r.fcbSumLine = kText.fcbSum;
        r.fcbEccLine = kText.fcbEcc;
        r.fcbVerifiedLine = kText.fcbVerified;
        r.tableFoundLine = kText.tableFound;
        r.mixedLine = kText.mixed;
        r.attribute = false;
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
        r.mallocText = kText.malloc;
        r.badTemplateText = kText.badTemplate;
        r.chipIdEnabledLine = kText.chipIdEnabled;
        r.badBlockIgnoredLine = nullptr;
        r.dbbtLine = nullptr;
        r.checkSumLine = kText.checkSum;
        r.parityLine = kText.parity;
        r.endLine = nullptr;  // the End test raises at once, without a line
        r.startAfterEndLine = kText.startAfterEndLine;
        r.startAfterEndText = kText.startAfterEnd;
        r.lengthLine = kText.lengthLine;
        r.overlapText = kText.overlap;
        r.searchLine = kText.search;
        r.searchDebugLine = kText.searchDebug;
        r.readLine = kText.read;
        r.signatureFoundLine = kText.signatureFound;
        r.searchTableLine = kText.searchTable;
        r.tablesHereLine = kText.tablesHere;
        r.tableQueryLine = kText.tableQuery;
        r.flexmemcpyText = kText.flexmemcpy;
        r.frame = &FrameTexts;
        return r;
    }();
    return rule;
}

BBMgr_Skip_DBBT_MPF_iMX6_D3::BBMgr_Skip_DBBT_MPF_iMX6_D3(BBM_CTOR_PARAMS)
    : ImxBootArea(BBM_CTOR_ARGS, BootRule(), std::make_unique<imxboot::Bch8Ecc13Coder>(*this, kFile, kText.malloc)) {
    Coder().m_pBchEcc = std::make_unique<BCH_ECC_IMX>(m_flashapi_p);
    m_frame.m_rule.afterPartitions = [this](int s, UL*) { TraceBadBlocks(s); };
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
            Raise(553, __LINE__, kFile, kText.malloc);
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
                PartitionEngine::Postf(*this, kText.bbFound, 4 - s, int(j), int(i), int(l), int(phys), int(end));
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
