#include "BBMgr_TI_XL_FFX3.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"TI Parition: 1st Image Start Block",
                                                  "TI Partition: 1st Image Code Size (blocks)",
                                                  "TI Partition: 2nd Image Code Size (blocks)",
                                                  "TI Partition: 2nd Image Start Block",
                                                  "TI Partition: FS Image Start Block"};

BBMgr_TI_XL_FFX3::BBMgr_TI_XL_FFX3(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), Fx3BlockMapArea(*this, kFile) {}

BadBlockMgr* BBMgr_TI_XL_FFX3::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_TI_XL_FFX3>(p); }

void BBMgr_TI_XL_FFX3::Initialize() {
    BadBlockMgr::Initialize();
    m_Img1Start = 0, m_Img1Blocks = 52, m_Img2Start = 53, m_Img2Blocks = 56, m_FsStart = 165;
    const std::pair<const char*, UL*> settings[] = {{m_Img1StartName, &m_Img1Start},
                                                    {m_Img1BlocksName, &m_Img1Blocks},
                                                    {m_Img2StartName, &m_Img2Start},
                                                    {m_Img2BlocksName, &m_Img2Blocks},
                                                    {m_FsStartName, &m_FsStart}};
    for (auto [name, member] : settings) {
        UL v = 0;
        if (m_flashapi_p->SFValueGet(name, &v)) *member = v;
    }
    char line[96];
    std::snprintf(line, sizeof line, "1st ptn, start at blk #%d, total #%d blks\n", int(m_Img1Start),
                  int(m_Img1Blocks));
    m_flashapi_p->EvtLogPost(line);
    std::snprintf(line, sizeof line, "2nd ptn, start at blk #%d, total #%d blks\n", int(m_Img2Start),
                  int(m_Img2Blocks));
    m_flashapi_p->EvtLogPost(line);
    std::snprintf(line, sizeof line, "FFX ptn, start at blk #%d\n", int(m_FsStart));
    m_flashapi_p->EvtLogPost(line);
    // In order, and each image within the gap to the next start (64-bit sums).
    if (!(m_Img1Start < m_Img2Start && m_Img2Start < m_FsStart) || u64(m_Img1Start) + m_Img1Blocks > m_Img2Start ||
        u64(m_Img2Start) + m_Img2Blocks > m_FsStart) {
        Raise(553, __LINE__, kFile, "Image 1 followed by 2 then File System");
        return;
    }
    // The file-system partition starts inside the part (its maps are N entries).
    if (m_FsStart >= m_dev_blocks) {
        Raise(553, __LINE__, kFile, "FS Image Start Block lies outside the device");
        return;
    }
    m_Img1Pad = m_Img2Start - m_Img1Start - m_Img1Blocks;
    m_Img2Pad = m_FsStart - m_Img2Start - m_Img2Blocks;
    for (UL*& map : m_XlMap_p) {
        if (!map) map = static_cast<UL*>(m_flashapi_p->MemAlloc(u32(m_dev_blocks * 4)));
        if (!map) {
            Raise(553, __LINE__, kFile, "Malloc is not successful.");
            return;
        }
        for (UL b = 0; b < m_dev_blocks; ++b) map[b] = fx3::kNoBlock;
    }
    for (UL b = m_Img1Start + m_Img1Blocks; b < m_Img2Start; ++b) m_flashapi_p->BlockEnableSet(1, b, 0);
    for (UL b = m_Img2Start + m_Img2Blocks; b < m_FsStart; ++b) m_flashapi_p->BlockEnableSet(1, b, 0);
    // The reserve laid out is the one the map page states: 3/128 of the partition.
    AreaInitialize(3 * (m_dev_blocks - m_FsStart) / 128, true);
}

void BBMgr_TI_XL_FFX3::BlockNumTranslate(UL block, UL* phys) {
    if (block >= m_FsStart) return Translate(block, phys);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_XlMap_p[s] ? m_XlMap_p[s][block] : fx3::kNoBlock;
}

UL BBMgr_TI_XL_FFX3::NumBlocksProgGet() { return m_DataBlocks + 2; }
UL BBMgr_TI_XL_FFX3::NumBlocksReadGet() { return m_DataBlocks; }
UL BBMgr_TI_XL_FFX3::NumWordsProgPerPageGet(UL block, UL) { return ProgWords(block); }
UL BBMgr_TI_XL_FFX3::NumWordsReadPerPageGet(UL, UL) { return ReadWords(); }

void BBMgr_TI_XL_FFX3::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    PageData(block, page, mode, buf, impi);
}

int BBMgr_TI_XL_FFX3::BadBlocksReadNotify() {
    if (const int r = BadBlockMgr::BadBlocksReadNotify()) return r;
    bool noSocket = false;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL q0 = 0, q1 = 0, q2 = 0;
        for (UL i = 0; i < m_BadBlkListed[s]; ++i) {
            const UL b = m_BadBlkList_p[s][i].block;
            q0 += b < m_Img1Start;
            q1 += b < m_Img2Start;
            q2 += b >= m_Img2Start && b < m_FsStart;
        }
        const int shown = int(SocketNumChange(UL(s) + 1));
        char line[128];
        line[0] = 0;
        if (q1 > m_Img1Pad)
            std::snprintf(
                line, sizeof line,
                "There are too many bad blocks in Image 1 on the device need:%d blocks of padding on DUT%d \n", int(q1),
                shown);
        else if (q0)  // the blocks before image 1 would be pushed into it
            std::snprintf(line, sizeof line, "There are %d bad blocks before Image 1 on the device on DUT%d \n",
                          int(q0), shown);
        else if (q2 > m_Img2Pad)
            std::snprintf(
                line, sizeof line,
                "There are too many bad blocks in Image 2 on the device need:%d blocks of padding on DUT%d \n", int(q2),
                shown);
        if (!line[0]) continue;
        m_flashapi_p->EvtLogPost(line);
        SocketFail(s, noSocket);
    }
    if (noSocket) return 1;
    MapBlocks();
    return BMPBufferGenerate();
}

void BBMgr_TI_XL_FFX3::MapBlocks() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL* map = m_XlMap_p[s];
        if (!map) continue;
        // Logical blocks first .. first + count - 1 on the next good blocks from `from`.
        auto place = [&](UL first, UL count, UL from) {
            UL c = from;
            for (UL l = first; l < first + count; ++l) {
                while (c < m_dev_blocks && Listed(s, c)) ++c;
                map[l] = c < m_dev_blocks ? c : fx3::kNoBlock;
                ++c;
            }
        };
        place(0, m_Img1Start, 0);
        place(m_Img1Start, m_Img1Blocks, m_Img1Start);
        for (UL l = m_Img1Start + m_Img1Blocks; l < m_Img2Start; ++l) map[l] = 0;
        place(m_Img2Start, m_Img2Blocks, m_Img2Start);
        for (UL l = m_Img2Start + m_Img2Blocks; l < m_FsStart; ++l) map[l] = 0;
    }
}

int BBMgr_TI_XL_FFX3::BMPBufferGenerate() {
    std::array<u32, kMapTable> map;
    const UL partition = m_dev_blocks - m_FsStart;
    const fx3::Header header{partition - m_RbaBlocks, (m_mainarea_sz_words * m_pages_per_blk) & 0xFFFF, m_RbaBlocks};
    const UL entries = std::min<UL>(kMapTable, MapEntries());
    return GenerateTopDown(
        map.data(), entries, header, m_FsStart,
        [this](UL b) {
            u32 v = b - m_FsStart;
            InsertParityBit(v, 1, 31);
            return v;
        },
        nullptr);
}

void BBMgr_TI_XL_FFX3::NewImageDataNotify() {}

BBMgr_TI_XL_FFX3::~BBMgr_TI_XL_FFX3() {
    dbgprintf("BBMgr_TI_XL_FFX3: dtor\n");
    for (UL*& map : m_XlMap_p) {
        if (map) m_flashapi_p->MemFree(map);
        map = nullptr;
    }
}

BBM_REGISTER_SCHEME("TI X-Loader and FFX3.0", 0x8D, "..\\BBMgr_TI_XL_FFX3", &BBMgr_TI_XL_FFX3::Construct)
