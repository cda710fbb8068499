#include "reserved_area/NrRemapPage.h"

#include <cstring>

#include "BootRomBch.h"
#include "HostBuffer.h"
#include "ParityCodes.h"
#include "PartitionEngine.h"
#include "TableBlocks.h"
#include "byteorder.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"ECC Byte Swap Enable",
                                                  "MON: Force filling FF to reserved bad block tables",
                                                  "MON: Next Block of Reserved Area", "Reserved block direction"};

namespace nr {

namespace {
constexpr const char* kMonN = "MON: Number of Reserved blocks";
constexpr const char* kMonNext = "MON: Next Block of Reserved Area";
constexpr const char* kMonForceFF = "MON: Force filling FF to reserved bad block tables";
constexpr const char* kByteSwap = "ECC Byte Swap Enable";
constexpr const char* kOmapCnt = "OMAP ECC Block Cnt";
constexpr const char* kDirection = "Reserved block direction";
constexpr const char* kNoMemory = "No Enough memory allocated\n";
constexpr const char* kTooMany = "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n";
constexpr UL kSpareBytes = 64;
constexpr UL kMaxMainBytes = 2048;  // four sectors: their codes end within the 64 spare bytes
constexpr UL kSector = 512;
constexpr UL kTableWords = 4;       // "NR" and the count, then 4 bytes an entry
constexpr UL kRequiredGood = 4015;  // "BBM_Reserve_BBT"

std::string OverRange(const char* setting) { return std::string("the value of '") + setting + "' is over range!"; }
}  // namespace

NrRemap::NrRemap(BadBlockMgr& scheme, const Variant& v)
    : m_ReservedBlkNum(v.bootRom ? 2 * scheme.m_dev_blocks / 100 : 16),
      m_ReservedNextBlk(scheme.m_dev_blocks),
      m_ReservedStartBlk(scheme.m_dev_blocks - m_ReservedBlkNum),
      m_bEccUpdate(v.bootRom ? 1 : 0),
      m_s(scheme),
      m_v(v),
      m_replace(scheme, v.file),
      m_pages(scheme, v.file) {}

void NrRemap::Initialize() {
    BadBlockMgr& m = m_s;
    FlashProgAPI* api = m.m_flashapi_p;
    dbgprintf(m_v.initTrace, int(m.m_bytes_per_word));
    m.BadBlockMgr::Initialize();
    if (m_v.omapBlockCnt) {
        m_OmapEccBlkCnt = 1;
        UL v = 0;
        if (api->SFValueGet(kOmapCnt, &v)) m_OmapEccBlkCnt = s32(v);
    }
    // 2048 + 64-byte pages: a larger main area would put the codes of its
    // further sectors past the spare area, and the boot-ROM code covers
    // exactly 2048 + 32 bytes.
    const UL mainBytes = m.m_mainarea_sz_words * m.m_bytes_per_word;
    const bool bch = m_v.code == SpareCode::BootRomBch;
    if (m.m_spare_sz_words * m.m_bytes_per_word != kSpareBytes || mainBytes > kMaxMainBytes ||
        (bch && mainBytes != kMaxMainBytes)) {
        m.Raise(553, __LINE__, m_v.file, "Only Large page devices supportted by this BBM now");
        return;
    }
    const char* nName = m_v.bootRom ? BadBlockMgr::m_spec_func_RBA_size : kMonN;
    if (!m_v.bootRom) m_ReservedBlkNum = 16;
    if (!api->SFValueGet(nName, &m_ReservedBlkNum)) {
        const std::string t = std::string("Missed Special Feature '") + nName + "'";
        m.Raise(553, __LINE__, m_v.file, t.c_str());
        return;
    }
    if (m_ReservedBlkNum > m.m_dev_blocks) {
        m.Raise(553, __LINE__, m_v.file, OverRange(nName).c_str());
        return;
    }
    // The table's 4N + 4 bytes stay inside the main area ("Boot Rom" too).
    if (u64(kTableWords) * m_ReservedBlkNum + kTableWords >= mainBytes) {
        m.Raise(553, __LINE__, m_v.file, "No Enough space for the BB table\n");
        return;
    }
    dbgprintf("Number of Reserved blocks=#%d\n", int(m_ReservedBlkNum));
    if (m_v.bootRom) ReadBootRomSettings();
    else ReadSettings();

    // The reserve actually used is not programmed.
    for (UL b = ReserveStart(); b < m_ReservedNextBlk; ++b) api->BlockEnableSet(1, b, 0);
    api->BlockEnableCommit();

    const UL pageBytes = m.m_bytes_per_word * (m.m_mainarea_sz_words + m.m_spare_sz_words);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_ReplaceBlk_p[s] = m_replace.Get(s, 4 * m_ReservedBlkNum, __LINE__, kNoMemory);
        if (!m_ReplaceBlk_p[s]) return;
        m_NRPage_p[s] = m_pages.Get(s, pageBytes, __LINE__, kNoMemory);
        if (!m_NRPage_p[s]) return;
    }
}

void NrRemap::ReadSettings() {
    BadBlockMgr& m = m_s;
    FlashProgAPI* api = m.m_flashapi_p;
    UL v = 0;
    m_bEccUpdate = 0;
    if (api->SFValueGet(BadBlockMgr::m_spec_func_spare_area_type, &v) && v) {
        m_bEccUpdate = 1;
        dbgprintf("Need to Update ECC field\n");
    }
    if (m_v.byteSwapSetting) {
        m_bEccByteSwap = 0;
        if (api->SFValueGet(kByteSwap, &v) && v) m_bEccByteSwap = 1;
    }
    if (api->SFValueGet(kMonForceFF, &v) && v == 1) m_bForceFF = 1;
    if (api->SFValueGet(kMonNext, &v)) {
        // The area [Next - N, Next) lies inside the part.
        if (v > m.m_dev_blocks || v < m_ReservedBlkNum) {
            m.Raise(553, __LINE__, m_v.file, OverRange(kMonNext).c_str());
            return;
        }
        m_ReservedNextBlk = v;
    }
}

void NrRemap::ReadBootRomSettings() {
    BadBlockMgr& m = m_s;
    FlashProgAPI* api = m.m_flashapi_p;
    UL v = 0;
    if (api->SFValueGet(kDirection, &v)) m_bReserveDown = v == 1 ? 1 : 0;
    // Without a start the area is the last N blocks of the part.
    m_ReservedStartBlk = m.m_dev_blocks - m_ReservedBlkNum;
    m_ReservedNextBlk = m.m_dev_blocks;
    if (api->SFValueGet(BadBlockMgr::m_spec_func_RBA_start, &v)) {
        if (u64(v) + m_ReservedBlkNum > m.m_dev_blocks) {
            m.Raise(553, __LINE__, m_v.file, OverRange(BadBlockMgr::m_spec_func_RBA_start).c_str());
            return;
        }
        m_ReservedStartBlk = v;
        m_ReservedNextBlk = v + m_ReservedBlkNum;
    }
}

UL NrRemap::NumBlocksProg() const {
    const UL room = m_s.m_dev_blocks - m_ReservedBlkNum;
    return m_s.m_img_blocks < room ? m_s.m_img_blocks : room;
}

UL NrRemap::Replacement(int s, UL j) const {
    return j < m_ReservedBlkNum && m_ReplaceBlk_p[s] ? bo::load_be32(m_ReplaceBlk_p[s] + 4 * j) : tableblocks::kNone;
}

int NrRemap::BadBlocksReadNotify() {
    BadBlockMgr& m = m_s;
    for (bool& b : m_Mapped) b = false;  // nothing of an earlier power-up stays
    if (const int r = m.BadBlockMgr::BadBlocksReadNotify()) return r;
    int result = 0;
    if (m_v.block4015)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            for (UL j = 0; j < m.m_BadBlkListed[s]; ++j)
                if (m.m_BadBlkList_p[s][j].block == kRequiredGood) {
                    if (!m.FailSocketf(s, "Block 4015 is bad on Skt%d \n",
                                       int(BadBlockMgr::SocketNumChange(UL(s) + 1))))
                        result = 1;
                    break;
                }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const UL count = m.m_BadBlkListed[s];
        if (m_v.bootRom) dbgprintf("m_usBadBlkFound[skt] %d", int(m.m_BadBlkFound[s]));
        UL need = count;
        if (count > m_ReservedBlkNum || !MapSocket(s, need)) {
            if (!m.FailSocketf(s, kTooMany, int(need), int(BadBlockMgr::SocketNumChange(UL(s) + 1)),
                               int(m_ReservedBlkNum)))
                result = 1;
            continue;
        }
        BuildTable(s);
        m_Mapped[s] = true;
    }
    return result;
}

// Entry j of the ascending list takes the rank-th block not listed, rank =
// the entries up to its block, counted down from Next - 1 (or up from the
// area's first block). A block inside the area uses a rank of its own too;
// its replacement is never used (it is not programmed and the table shows
// 0xFFFF). Only the area's own blocks [Next - N, Next) show 0xFFFF: a bad
// block above the area (a lowered Next, or Boot Rom's area grown up from its
// start block) is programmed into its replacement, so its entry names it. A
// replacement that is used must lie inside the area, else it would take a
// programmed block or one past the part.
bool NrRemap::MapSocket(int s, UL& need) {
    BadBlockMgr& m = m_s;
    const UL count = m.m_BadBlkListed[s];
    const BB_LIST_ENTRY* list = m.m_BadBlkList_p[s].get();
    bool fits = true;
    for (UL j = 0; j < count; ++j) {
        const UL b = list[j].block;
        UL rank = 0;
        for (UL i = 0; i < count; ++i) rank += list[i].block <= b;
        const UL r = m_bReserveDown ? tableblocks::NthNotListed(m, s, rank - 1, m_ReservedNextBlk - 1,
                                                                tableblocks::Toward::Down, 0)
                                    : tableblocks::NthNotListed(m, s, rank - 1, m_ReservedStartBlk,
                                                                tableblocks::Toward::Up, m.m_dev_blocks - 1);
        const bool used = !InReserve(b);
        if (used && (r == tableblocks::kNone || !InReserve(r))) fits = false;
        bo::store_be32(m_ReplaceBlk_p[s] + 4 * j, r == tableblocks::kNone ? b : r);
    }
    if (fits) return true;
    // Each listed block inside the area costs one block of it twice over.
    for (UL j = 0; j < count; ++j) need += InReserve(list[j].block);
    return false;
}

void NrRemap::BuildTable(int s) {
    BadBlockMgr& m = m_s;
    UC* page = m_NRPage_p[s];
    if (!page) return;
    std::memset(page, 0xFF, m.m_page_sz_bytes);
    const UL count = m.m_BadBlkListed[s];
    const UL tableBytes = kTableWords + kTableWords * count;
    if (m.m_bytes_per_word != 1 && m.m_bytes_per_word != 2) {
        if (m_v.bootRom) {
            m.Raise(553, __LINE__, m_v.file, "Not Supportted A\n");
            return;
        }
        dbgprintf("Not Supportted A\n");
        return;
    }
    page[0] = 'N';
    page[1] = 'R';
    bo::store_le16(page + 2, US(count));
    for (UL j = 0; j < count; ++j) {
        const UL b = m.m_BadBlkList_p[s][j].block;
        UC* e = page + kTableWords + kTableWords * j;
        bo::store_le16(e, US(b));
        if (!InReserve(b)) bo::store_le16(e + 2, US(Replacement(s, j)));
    }
    if (m.m_bytes_per_word == 2)
        for (UL i = 0; i + 1 < tableBytes; i += 2) std::swap(page[i], page[i + 1]);
}

void NrRemap::Translate(UL block, UL* phys) {
    BadBlockMgr& m = m_s;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = block;
        if (!m_Mapped[s]) continue;  // a socket without a table keeps every block in place
        for (UL j = 0; j < m.m_BadBlkListed[s]; ++j)
            if (m.m_BadBlkList_p[s][j].block == block) {
                phys[s] = Replacement(s, j);
                break;
            }
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (phys[s] >= m.m_dev_blocks) {
            m.Raise(40, __LINE__, m_v.file, nullptr);
            return;
        }
}

void NrRemap::PageDataGet(UL block, UL page, BadBlockMgr::DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr& m = m_s;
    const UL ppb = m.m_pages_per_blk;
    if (block >= NumBlocksProg() || page >= ppb) {
        m.Raise(40, __LINE__, m_v.file, nullptr);
        return;
    }
    mode = BadBlockMgr::DATA_MODE_GANG;
    m.BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    if (block != 0) return;
    if (page + 1 < ppb) {
        const UL firstBlank = ppb > 24 ? ppb - 24 : 0;
        if (!m_v.bootRom && m_bForceFF && page >= firstBlank) {
            mode = BadBlockMgr::DATA_MODE_GANG;
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = nullptr;
        }
        return;
    }
    // The table page, its image part taken afresh on every call.
    const UC* image = buf[0];
    const UL tail = kTableWords * m_ReservedBlkNum + kTableWords;
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* t = m_Mapped[s] ? m_NRPage_p[s] : nullptr;
        buf[s] = t;
        if (!t) continue;
        std::memcpy(t + tail, image + tail, m.m_page_sz_bytes - tail);
        if (m_bEccUpdate) PlaceCode(t);
    }
}

void NrRemap::PlaceCode(UC* page) {
    BadBlockMgr& m = m_s;
    const UL mainBytes = m.m_mainarea_sz_bytes;
    UC* spare = page + mainBytes;
    const bool bus16 = m.m_bytes_per_word == 2;
    const UL sectors = mainBytes / kSector;
    auto place6 = [&](UL k, const u8* e, bool exchange) {
        UC* at = spare + 40 + 6 * k;
        for (int i = 0; i < 6; ++i) at[i] = exchange ? e[i ^ 1] : e[i];
    };
    auto onDieFields = [&] {
        for (UL k = 0; k < sectors; ++k) std::memset(spare + 16 * k + 8, 0xFF, 8);
    };
    switch (m_v.code) {
        case SpareCode::OnDieV2:
            if (m_OmapEccBlkCnt <= 0) {
                onDieFields();
                break;
            }
            [[fallthrough]];
        case SpareCode::Monahans6:
            for (UL k = 0; k < sectors; ++k) {
                u8 e[6];
                monahans::ECC_Monahans_6BYTE(page + kSector * k, e, u8(m.m_bytes_per_word));
                place6(k, e, bus16);
            }
            break;
        case SpareCode::Atmel:
            for (UL k = 0; k < sectors; ++k) {
                u8 e[6];
                monahans_atmel::ECC_Monahans_2_3BByte(page + kSector * k, e);
                place6(k, e, bus16 && !m_bEccByteSwap);
            }
            break;
        case SpareCode::OnDieFields: onDieFields(); break;
        case SpareCode::BootRomBch: {
            u8 ecc[kBootRomEccBytes];
            if (bus16 && !m_v.bootRom) {
                // Over a copy with every byte pair exchanged: the page as the part holds it.
                HostBuffer copy(m.m_flashapi_p, m.m_page_sz_bytes);
                if (!copy) {
                    m.Raise(553, __LINE__, m_v.file, kNoMemory);
                    return;
                }
                for (UL i = 0; i + 1 < m.m_page_sz_bytes; i += 2) {
                    copy.bytes()[i] = page[i + 1];
                    copy.bytes()[i + 1] = page[i];
                }
                CalBootRomEcc(copy.bytes(), ecc);
            } else {
                CalBootRomEcc(page, ecc);
            }
            StoreBootRomEcc(ecc, spare, bus16);
            break;
        }
    }
}

void NrRemap::PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi) {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    UC* bufs[MAX_SOCKET_NUM] = {};
    m_s.BadBlockMgr::PageDataGet(block, page, mode, bufs, impi);
    buf = bufs[0];
}

int NrRemap::OnChipEccState(int block) const {
    if (m_v.code == SpareCode::OnDieFields) return 15;
    if (m_v.code == SpareCode::OnDieV2) return m_OmapEccBlkCnt > block ? 0 : 15;
    return 0;
}

void NrRemap::Release() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_ReplaceBlk_p[s] = m_NRPage_p[s] = nullptr;
    m_replace.Release();
    m_pages.Release();
    for (bool& b : m_Mapped) b = false;
    dbgprintf("%s", m_v.dtorTrace);
}

}  // namespace nr
