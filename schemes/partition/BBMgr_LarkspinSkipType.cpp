/*
 * Lays out the device, selects the image blocks to program and keeps one image-to-device block map
 * per socket. Initialize has to come first: it fills the partition tables in m_mpf, sets
 * m_PartMaxBad and allocates the maps. BadBlocksReadNotify then has MapBlocks fill those maps from
 * each socket's bad-block list, and BlockNumTranslate and PageDataGet answer through the same
 * engine.
 */
#include "BBMgr_LarkspinSkipType.h"

#include <cstdio>

#include "LM_Phapi.h"
#include "PartitionStyles.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Larkspin FileSystem Partition Length"};

static const char* const kFile = "..\\BBMgr_LarkspinSkipType";

BBMgr_LarkspinSkipType::BBMgr_LarkspinSkipType(BBM_CTOR_PARAMS)
    : BBMgr_Skip(BBM_CTOR_ARGS), m_mpf(*this, kFile, 2), m_PartMaxBad{} {
    dbgprintf("BBMgr_LarkspinSkipType: construct\n");
}

BadBlockMgr* BBMgr_LarkspinSkipType::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_LarkspinSkipType>(p); }

void BBMgr_LarkspinSkipType::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
    BadBlockMgr::Initialize();
    UL length = 0;
    // Without the setting, the length leaves m_BlkBadMax blocks spare: 1024 blocks with an
    // allowance of 20 give 1024 - 20 - 8 = 996.
    if (!m_flashapi_p->SFValueGet("Larkspin FileSystem Partition Length", &length))
        length = m_dev_blocks - m_BlkBadMax - kBootBlocks;
    // The first test guards the unsigned subtraction in the second. A default length that wrapped
    // below zero is caught here too, since it comes out far above the room available.
    if (m_dev_blocks < kBootBlocks || length > m_dev_blocks - kBootBlocks) {
        char msg[160];
        std::snprintf(msg, sizeof msg,
                      "Larkspin FileSystem Partition Length %u exceeds the %u blocks from block %u to the device's "
                      "end.",
                      unsigned(length), unsigned(m_dev_blocks < kBootBlocks ? 0 : m_dev_blocks - kBootBlocks),
                      unsigned(kBootBlocks));
        Raise(553, __LINE__, kFile, msg);
        return;
    }
    m_mpf.m_PartStart = {0, kBootBlocks};
    m_mpf.m_PartEnd = {kBootBlocks - 1, m_dev_blocks - 1};
    m_mpf.m_PartLength = {kBootImageBlocks, length};
    for (UL p = 0; p < 2; ++p) m_mpf.m_PartSize[p] = m_mpf.m_PartEnd[p] - m_mpf.m_PartStart[p] + 1;
    // Eight blocks holding four image blocks leave four that may be bad.
    m_PartMaxBad[0] = kBootImageBlocks;
    // The file-system partition's spare room; above 20 blocks the device's
    // allowance, as long as the partition holds that many.
    const UL spare = m_mpf.m_PartEnd[1] - m_mpf.m_PartStart[1] - length + 1;
    // With 1024 blocks and an allowance of 40, a length of 900 leaves 1023 - 8 - 900 + 1 = 116
    // spare and the limit is 40; a length of 1000 leaves 16 and the limit is 16.
    m_PartMaxBad[1] = (spare < 20 || spare < m_BlkBadMax) ? spare : m_BlkBadMax;

    // Image blocks run on without a gap although the partitions do not: the file system follows
    // the 4 boot blocks directly, so the selection is 0 to length + 3.
    const UL used = length + kBootImageBlocks;
    for (UL b = 0; b < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(1, b, b < used ? 1 : 0);
    m_flashapi_p->BlockEnableCommit();
    m_mpf.AllocMaps();
    if (m_bytes_per_word == 2) m_flashapi_p->EvtLogPost(kMixedStyle16BitWarning);
}

void BBMgr_LarkspinSkipType::BlockNumTranslate(UL block, UL* phys) { m_mpf.Translate(block, phys); }

UL BBMgr_LarkspinSkipType::NumBlocksProgGet() { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }

UL BBMgr_LarkspinSkipType::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_LarkspinSkipType::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_mpf.PageDataGet(block, page, mode, buf, impi);
}

int BBMgr_LarkspinSkipType::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result == 0) MapBlocks();
    return result;
}

// Per socket: the boot partition's walk writes logical 0 to 7, then the
// file-system partition's walk rewrites logical 4 onward from block 8.
void BBMgr_LarkspinSkipType::MapBlocks() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL* map = m_mpf.m_dwBlockMap[s];
        if (!map) continue;
        // Image blocks that no walk reaches keep all ones, and nothing survives from an earlier
        // bad-block list.
        for (UL b = 0; b < m_dev_blocks; ++b) map[b] = PartitionEngine::kAllOnes;
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        const UL listed = list ? m_BadBlkListed[s] : 0;
        for (UL p = 0; p < 2; ++p) {
            const UL start = m_mpf.m_PartStart[p], end = m_mpf.m_PartEnd[p];
            // The file system's first image block is 8 - 4 = 4. Partition 0 has to be walked
            // first; in the other order its walk would overwrite entries 4 to 7 with boot blocks.
            const UL first = p == 0 ? start : start - kBootImageBlocks;
            // The count is stored even when it is over the limit, and a failed socket is still
            // walked.
            if ((m_mpf.m_PartBadBlks[s][p] = m_mpf.CountBad(s, start, end)) > m_PartMaxBad[p])
                m_mpf.FailSocket(s, "Not enough blocks in partition %d on skt %d \n", p);
            if (end >= m_dev_blocks) {
                ExcErrorMsg(32, 309, kFile, "assert failed: endPart < m_dev_blocks");
                return;
            }
            if (s32(first) < 0) {
                ExcErrorMsg(32, 310, kFile, "assert failed: logBlock >= 0");
                return;
            }
            m_mpf.SkipWalkFrom(
                map, first, end, start, start, [list](UL i) { return list[i].block; }, listed, false,
                [](UL q) { return q; });
        }
    }
}

BBMgr_LarkspinSkipType::~BBMgr_LarkspinSkipType() { dbgprintf("BBMgr_LarkspinSkipType: dtor\n"); }

BBM_REGISTER_SCHEME("Mixed style Multiple Partition", 0xcb, "..\\BBMgr_LarkspinSkipType",
                    &BBMgr_LarkspinSkipType::Construct)
