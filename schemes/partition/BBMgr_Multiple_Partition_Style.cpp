/*
 * Reads a table of partitions with a style each and leaves placement to the partition table object
 * m_parts. Initialize fills that table, checks and logs the used partitions, and deselects what
 * has no place. Afterwards BlockNumTranslate and PageDataGet ask the table directly; no block map
 * is built by the methods here. The disturb answer is worked out from the styles on first request
 * and then kept.
 */
#include "BBMgr_Multiple_Partition_Style.h"

#include <cstdio>

#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"QMP Partition %d Attribute", "QMP Partition %d End",
                                                  "QMP Partition %d Length", "QMP Partition %d Start"};

static const char* const kFile = "..\\BBMgr_Multiple_Partition_Style";

// In m_DisturbAnswer, -1 means not yet worked out; 0 and 1 are the answers.
BBMgr_MultiPartitionStyle::BBMgr_MultiPartitionStyle(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS),
      m_parts(*this, kFile, kPartitions),
      m_BBMarkLocation(0),
      m_bbmarkmask(0),
      m_DisturbAnswer(-1) {
    dbgprintf("BBMgr_MultiPartitionStyle: construct\n");
}

BadBlockMgr* BBMgr_MultiPartitionStyle::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_MultiPartitionStyle>(p);
}

void BBMgr_MultiPartitionStyle::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
    BadBlockMgr::Initialize();
    PartitionStyleTable& t = m_parts;
    for (UL i = 0; i < kPartitions; ++i) {
        // Setting names count from 1, so index 0 asks for "QMP Partition 1 Start". The fallback is
        // returned only when the lookup fails, so a stored 0 is kept as 0.
        auto get = [&](const char* fmt, UL absent) {
            char name[64];
            std::snprintf(name, sizeof name, fmt, int(i + 1));
            UL v = 0;
            return m_flashapi_p->SFValueGet(name, &v) ? v : absent;
        };
        t.m_PartStart[i] = get("QMP Partition %d Start", PartitionStyleTable::kAllOnes);
        t.m_PartEnd[i] = get("QMP Partition %d End", PartitionStyleTable::kAllOnes);
        t.m_PartLength[i] = get("QMP Partition %d Length", 0);
        const UL style = get("QMP Partition %d Attribute", PartitionStyleTable::STYLE_SKIP);
        // An attribute stored as all ones is taken as skip, the same as a missing one.
        t.m_PartStyle[i] = style == PartitionStyleTable::kAllOnes ? UL(PartitionStyleTable::STYLE_SKIP) : style;
        // Image blocks carry the device's numbering: a partition that starts at device block 100
        // also starts at image block 100.
        t.m_PartLogStart[i] = t.m_PartStart[i];
    }
    // A separate pass, so the whole table is filled before any partition is checked or logged.
    for (UL i = 0; i < kPartitions; ++i) {
        if (!t.IsPartitionUsed(i)) continue;
        // All ones is the value given to a missing End, so it is not treated as an address beyond
        // the device.
        if (t.m_PartEnd[i] > m_dev_blocks && t.m_PartEnd[i] != PartitionStyleTable::kAllOnes) {
            Raise(553, __LINE__, kFile, "Partition End Address exceeds device size.");
            return;
        }
        char line[160];
        std::snprintf(line, sizeof line, "Partition#%d: start = 0x%X, end = 0x%X, length = 0x%X style = 0x%X\n", int(i),
                      unsigned(t.m_PartStart[i]), unsigned(t.m_PartEnd[i]), unsigned(t.m_PartLength[i]),
                      unsigned(t.m_PartStyle[i]));
        m_flashapi_p->EvtLogPost(line);
    }
    m_flashapi_p->EvtLogPost("style: 0x00, None; 0x01, skip bb; other, not supportted!\n");
    t.DeselectUnplaced(NumBlocksProgGet());

    // Offset and main area are in words, the result in bytes. With a mark offset of 0, 2048
    // one-byte words and 1024 two-byte words both give byte 2048.
    m_BBMarkLocation = m_bytes_per_word * (m_BadBlkmarkOffset + m_mainarea_sz_words);
    m_bbmarkmask = 0xFF00;
    if (m_bytes_per_word == 2) m_flashapi_p->EvtLogPost(kMixedStyle16BitWarning);
    char line[80];
    std::snprintf(line, sizeof line, "BB Mark Location = #%d, m_bbmarkmask = 0x%X\n", int(m_BBMarkLocation),
                  unsigned(m_bbmarkmask));
    m_flashapi_p->EvtLogPost(line);
}

void BBMgr_MultiPartitionStyle::BlockNumTranslate(UL block, UL* phys) { m_parts.Translate(block, phys); }

// The smaller count rules, so neither the image nor the device is run past. DeselectUnplaced is
// given the same limit.
UL BBMgr_MultiPartitionStyle::NumBlocksProgGet() { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }

UL BBMgr_MultiPartitionStyle::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_MultiPartitionStyle::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    // The base call has to come first: it supplies the mode and buffers that WithholdBad then
    // changes for sockets where the block is bad.
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    m_parts.WithholdBad(block, mode, buf);
}

int BBMgr_MultiPartitionStyle::BBMDisturbBlankCheck() {
    // The styles are scanned once and the answer reused. A first request made before Initialize
    // has read the attributes would fix the answer too early.
    if (m_DisturbAnswer < 0) m_DisturbAnswer = m_parts.AnyStyleNone() ? 1 : 0;
    return m_DisturbAnswer;
}

BBMgr_MultiPartitionStyle::~BBMgr_MultiPartitionStyle() { dbgprintf("BBMgr_MultiPartitionStyle: dtor\n"); }

BBM_REGISTER_SCHEME("Multiple Partition Style", 0x151, "..\\BBMgr_Multiple_Partition_Style",
                    &BBMgr_MultiPartitionStyle::Construct)
