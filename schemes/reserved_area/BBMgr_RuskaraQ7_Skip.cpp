#include "BBMgr_RuskaraQ7_Skip.h"

#include <cstring>

#include "RuskaraRs.h"
#include "byteorder.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Ruskara_Skip: Boot and DMSS Size (in blocks)",
                                                  "Ruskara_Skip: Data 1 Size (in blocks)",
                                                  "Ruskara_Skip: Data 2 Size (in blocks)"};

namespace {
const char* const kFile = "..\\BBMgr_RuskaraQ7_Skip";
const char* const kNoMemory = "Not enough memory for the Ruskara buffers";
constexpr UL kAreaStart[3] = {0, 384, 1024};
constexpr UL kAreaMax[3] = {384, 640, 1023};
// Where each bad-block table's frame starts: identifier, count, entries.
constexpr UL kTableAt[3] = {2560, 4608, 6656};
constexpr UL kTableFrame = 2048;
}  // namespace

BBMgr_RuskaraQ7_Skip::BBMgr_RuskaraQ7_Skip(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS), m_AreaEnd{}, m_AreaSize{}, m_pFilling(nullptr), m_TableCount{} {}

BadBlockMgr* BBMgr_RuskaraQ7_Skip::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_RuskaraQ7_Skip>(p); }

BBMgr_RuskaraQ7_Skip::~BBMgr_RuskaraQ7_Skip() = default;  // the holders return the host buffers

void BBMgr_RuskaraQ7_Skip::Alloc(std::unique_ptr<HostBuffer>& b, UL bytes, US line) {
    if (b) return;
    b = HostBuffer::Filled(m_flashapi_p, bytes, 0xFF);
    if (!b) Raise(553, line, kFile, kNoMemory);
}

void BBMgr_RuskaraQ7_Skip::Initialize() {
    static const char* const kNames[3] = {m_sBootDMSSSize, m_sData1Size, m_sData2Size};
    static const char* const kTooLarge[3] = {"Too many bytes in Boot and DMSS Code", "Data 1 Size too large",
                                             "Data 2 Size too large"};
    for (int a = 0; a < 3; ++a) {
        m_AreaSize[a] = 0;
        m_flashapi_p->SFValueGet(kNames[a], &m_AreaSize[a]);
        if (m_AreaSize[a] > kAreaMax[a]) {
            Raise(553, __LINE__, kFile, kTooLarge[a]);
            return;
        }
    }
    // The system pages are 2112 bytes and the areas reach block 2047; every
    // table must fit its frame.
    if (m_mainarea_sz_bytes != 2048 || m_spare_sz_bytes != 64) {
        Raise(553, __LINE__, kFile, "Only pages of 2048 + 64 bytes are supported by this BBM");
        return;
    }
    if (m_dev_blocks < 2048) {
        Raise(553, __LINE__, kFile, "The device is smaller than the 2048 blocks of the Ruskara areas");
        return;
    }
    if (m_BlkBadMax > kTableEntries) {
        Raise(553, __LINE__, kFile, "More bad blocks allowed than the 507 entries of a bad-block table");
        return;
    }
    m_AreaEnd[0] = 384, m_AreaEnd[1] = 1024, m_AreaEnd[2] = 2047;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) Alloc(m_Map[s], 4 * m_dev_blocks, __LINE__);
    FlashProgAPI* api = m_flashapi_p;
    for (int a = 0; a < 3; ++a)
        for (UL b = kAreaStart[a] + m_AreaSize[a]; b < m_AreaEnd[a]; ++b) api->BlockEnableSet(1, b, 0);
    api->BlockEnableSet(1, 0, 1);
    api->BlockEnableCommit();
    BadBlockMgr::Initialize();
}

UL BBMgr_RuskaraQ7_Skip::NumBlocksProgGet() { return SkipBlocksProg(); }
UL BBMgr_RuskaraQ7_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_RuskaraQ7_Skip::BlockNumTranslate(UL block, UL* phys) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = block < m_dev_blocks && Map(s) ? Map(s)[block] : kNone;
        if (phys[s] == kNone) {
            Raise(553, __LINE__, kFile, "A bad block (unused) padding sector is being translated.");
            return;
        }
    }
}

int BBMgr_RuskaraQ7_Skip::BadBlocksReadNotify() {
    if (const int r = BadBlockMgr::BadBlocksReadNotify()) return r;
    BMPBufferGenerate();
    return 0;
}

void BBMgr_RuskaraQ7_Skip::BMPBufferGenerate() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        init_system_block(s);
        fill_q7_system_parameters(s);
        MapBlocks(s);
        gen_nand_system_block_image(s);
    }
}

void BBMgr_RuskaraQ7_Skip::init_system_block(int s) {
    if (!m_Image[s] && !m_Pages[s]) {
        Alloc(m_Image[s], kImageBytes, __LINE__);
        Alloc(m_Pages[s], kSystemPages * kPageBytes, __LINE__);
    }
    std::memset(SystemImage(s), 0xFF, kImageBytes);
    std::memset(SystemPages(s), 0xFF, kSystemPages * kPageBytes);
}

void BBMgr_RuskaraQ7_Skip::fill_q7_system_parameters(int s) {
    UC* img = m_pFilling = SystemImage(s);
    const UL version = UL(std::strlen(m_VEDLS_SYS_VER)) + 1;
    std::memcpy(img, m_VEDLS_SYS_VER, version);
    std::memcpy(img + 15872, m_VEDLS_SYS_VER, version);
    bo::store_le32(img + 512, 3);
    bo::store_le32(img + 516, 13);
    bo::store_le32(img + 520, 11);
    // Partitions in sixteenths of a block: blocks 1-383, 384-1023, 1024-2047.
    static constexpr UL kEntries[3][4] = {{528, 16, 6128}, {692, 6144, 10240}, {856, 16384, 16384}};
    for (const auto& e : kEntries) {
        bo::store_le32(img + e[0], 0x00010001);
        bo::store_le32(img + e[0] + 4, e[1]);
        bo::store_le32(img + e[0] + 8, e[2]);
    }
    for (int t = 0; t < 3; ++t) {
        std::memcpy(img + kTableAt[t], m_nand_nfs_id, 8);
        std::memcpy(img + kTableAt[t] + kTableFrame - 8, m_nand_nfs_id, 8);
        bo::store_le32(img + kTableAt[t] + 8, 0);
        m_TableCount[t] = 0;
    }
}

void BBMgr_RuskaraQ7_Skip::add_bad_block(int table, UL block) {
    // Initialize keeps the allowed bad blocks within a table's entries.
    if (m_TableCount[table] >= kTableEntries) return;
    bo::store_le32(m_pFilling + kTableAt[table] + 12 + 4 * m_TableCount[table]++, block * 16);
}

void BBMgr_RuskaraQ7_Skip::MapBlocks(int s) {
    UL* map = Map(s);
    const std::vector<bool> bad = ListedBlocks(s);
    auto listed = [&](UL b) { return b < bad.size() && bad[b]; };
    for (UL b = 0; b < m_dev_blocks; ++b) map[b] = kNone;
    // One area: logical blocks from `first` while below `end`, skipping from the area's start.
    auto walk = [&](UL first, UL end, UL bound) {
        UL j = first;
        for (UL i = first; i < end; ++i) {
            for (; listed(j); ++j) add_bad_block(getLogicalPartion(j), j);
            map[i] = j++;
        }
        if (j > bound) Raise(553, __LINE__, kFile, "Device Block in block map exceeds device FS start.");
    };
    walk(0, m_AreaSize[0], 384);
    // Block 0 holds the system block whatever the boot size.
    if (m_AreaSize[0] == 0) map[0] = 0;
    walk(384, 384 + m_AreaSize[1], 1024);
    walk(1024, NumBlocksProgGet(), kNone);
    for (int t = 0; t < 3; ++t) bo::store_le32(m_pFilling + kTableAt[t] + 8, m_TableCount[t]);
}

void BBMgr_RuskaraQ7_Skip::shm_gen_ecc520(const UC* in, UC* out) { RuskaraRs::shm_gen_ecc520(in, out); }

void BBMgr_RuskaraQ7_Skip::gen_nand_system_block_image(int s) {
    const UC* img = SystemImage(s);
    UC* pages = SystemPages(s);
    for (UL i = 0; i < kSystemPages; ++i) {
        const UC* slice = img + 2048 * i;
        for (UL c = 0; c < 4; ++c) {
            UC in[RuskaraRs::kPieceBytes];
            std::memset(in, 0xFF, sizeof in);
            std::memcpy(in, slice + 512 * c, 512);
            // Slice bytes 2000-2003 of pages 0 and 1 travel in piece 0.
            if (i < 2 && c == 0) std::memcpy(in + 512, slice + 2000, 4);
            if (i < 2 && c == 3) std::memset(in + 464, 0xFF, 4);
            shm_gen_ecc520(in, pages + i * kPageBytes + c * kPieceBytes);
        }
    }
}

void BBMgr_RuskaraQ7_Skip::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    ImagePageGet(block, page, mode, buf, impi, kFile, __LINE__, __LINE__);
    if (block != 0 || page >= kSystemPages) return;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = SystemPages(s) ? SystemPages(s) + page * kPageBytes : nullptr;
}

BBM_REGISTER_SCHEME("Ruskara Bad Block Management", 0x76, "..\\BBMgr_RuskaraQ7_Skip", &BBMgr_RuskaraQ7_Skip::Construct)
