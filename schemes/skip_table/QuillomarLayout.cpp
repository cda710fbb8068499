#include "QuillomarLayout.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "LM_Phapi.h"
#include "ParityCodes.h"
#include "PartitionEngine.h"
#include "TableBlocks.h"
#include "byteorder.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Quillomar2 - language cnt"};

namespace quillomar {

namespace {
const char* const kName = "Quillomar2";
const char* const kNoMemory = "Not enough memory for the management pages";
const char* const kLanguageCnt = "Quillomar2 - language cnt";
const char* const kLanguageRange = "Parameter out of range: Quillomar2 - language cnt ";
const char* const kTooSmall = "Device too small for the management-page layout";
const char* const kPageTooSmall = "Page too small for the management page";
const char* const kImageBuf = "ImageBufGet Failed";

bool Blank(const UC* p, u64 n) {
    for (u64 i = 0; i < n; ++i)
        if (p[i] != 0xFF) return false;
    return true;
}
}  // namespace

MgmtLayout::MgmtLayout(BBMgr_Skip& owner, const Rules& rules)
    : m_MgmtPage_p(owner, rules.file),
      m_RunStart{},
      m_GroupStart{},
      m_WorkSpace_p(nullptr),
      m_LanguageCnt(rules.groups),
      m_MainBytes(owner.m_mainarea_sz_words * owner.m_bytes_per_word),
      m_SpareBytes(owner.m_spare_sz_words * owner.m_bytes_per_word),
      m_PageBytes(m_MainBytes + m_SpareBytes),
      m_owner(owner),
      m_rules(rules) {}

// ---------------------------------------------------------------- set-up

void MgmtLayout::Initialize() {
    if (!m_MgmtPage_p.Allocate(MAX_SOCKET_NUM, m_PageBytes, __LINE__, kNoMemory)) return;
    if (m_rules.groups == 0) {
        UL count = 0;
        m_owner.SFValueGetPrivate(kLanguageCnt, &count, __LINE__, m_rules.file);
        if (count != 4 && count != 5) return m_owner.Raise(553, __LINE__, m_rules.file, kLanguageRange);
        m_LanguageCnt = count;
    }
    const UL n = m_owner.m_dev_blocks;
    if (u64(n) <= u64(kGroupBlocks) * m_LanguageCnt + m_rules.tail + m_rules.minD0)
        return m_owner.Raise(553, __LINE__, m_rules.file, kTooSmall);
    if (m_PageBytes < kListAt) return m_owner.Raise(553, __LINE__, m_rules.file, kPageTooSmall);

    const u64 need = BlockBytes() * (m_rules.wsBlocks + kWsPerGroup * m_LanguageCnt);
    m_WorkSpace_p = tableblocks::WorkSpace(m_owner, need, __LINE__, m_rules.file).data();
    if (!m_WorkSpace_p) return;
    const UL imageBytes = UserDataImageSizeGet(m_owner.m_flashapi_p, __LINE__, m_rules.file);
    // Every source block must lie inside the host's image blocks: a shorter
    // image stops here (blocks it counts past its data are erased, as padded).
    UL blocks = 0;
    for (UL a = 0; a < m_rules.areaCount; ++a) blocks = std::max<UL>(blocks, m_rules.areas[a].source + 2);
    for (UL m = 0; m < m_LanguageCnt; ++m)
        for (UL k = 0; k < 6; ++k) blocks = std::max<UL>(blocks, GroupStart(m) + kGroupCopies[k] + 1);
    if (blocks > m_owner.m_img_blocks) {
        m_owner.Postf("The image holds %u blocks, the management copies need %u", unsigned(m_owner.m_img_blocks),
                      unsigned(blocks));
        return m_owner.Raise(552, __LINE__, m_rules.file, kImageBuf);
    }
    auto areas = [&] {
        for (UL a = 0; a < m_rules.areaCount; ++a)
            for (UL k = 0; k < 2; ++k)
                FetchSource(m_rules.areas[a].source + k, m_rules.areas[a].wsBase + k, imageBytes);
    };
    if (m_rules.areasFirst) areas();
    for (UL m = 0; m < m_LanguageCnt; ++m)
        for (UL k = 0; k < 6; ++k)
            FetchSource(GroupStart(m) + kGroupCopies[k], m_rules.groupWs + kWsPerGroup * m + k, imageBytes);
    if (!m_rules.areasFirst) areas();

    // Block 65 carries the second management page; past the image it has no pages to give.
    if (kRunBase < m_owner.m_img_blocks) {
        m_owner.m_flashapi_p->BlockEnableSet(1, kRunBase, 1);
        m_owner.m_flashapi_p->BlockEnableCommit();
    }
    m_owner.BadBlockMgr::Initialize();
}

void MgmtLayout::FetchSource(UL block, UL k, UL imageBytes) {
    UC* dst = WorkBlock(k);
    const u64 bytes = BlockBytes(), at = bytes * block;
    // An image block past the image's data is erased, as the host pads it.
    if (at + bytes > imageBytes) {
        std::memset(dst, 0xFF, bytes);
        return;
    }
    UC* data = dst;
    if (m_owner.m_flashapi_p->ImageBufGet(at, &data, UL(bytes)) < bytes || !data)
        return m_owner.Raise(552, __LINE__, m_rules.file, kImageBuf);
    if (data != dst) std::memcpy(dst, data, bytes);
}

// ---------------------------------------------------------------- the block map

MgmtLayout::Place MgmtLayout::Skip(int s, UL x, UL from, UL first, UL end) const {
    const UL r = m_owner.SkipTranslateSocket(s, x, from);
    return r >= end ? Place{end - 1, true, first, end} : Place{r, false, first, end};
}

MgmtLayout::Place MgmtLayout::Map(int s, UL block) const {
    const UL n = m_owner.m_dev_blocks, d0 = D0();
    if (block >= n) return {kNone, true, 0, n};
    if (block == 0) return Skip(s, 0, 0, 0, 1);
    for (UL r = 0; r < m_rules.regionCount; ++r) {
        const Region& g = m_rules.regions[r];
        const UL end = g.end ? g.end : d0;
        if (block >= g.first && block < end) return Skip(s, block, g.first, g.first, end);
    }
    UL l = kRunBase;
    for (UL i = 0; i < m_rules.runCount; ++i) {
        const Run& run = m_rules.runs[i];
        if (block >= l && block < l + run.len) {
            const UL p = m_RunStart[s][i] + (block - l);
            return {p, p >= m_rules.shared, kRunBase, m_rules.shared};
        }
        l += run.len;
    }
    if (block >= l && block <= m_rules.shared) {
        // The shared block is not skipped: bad, it takes nothing.
        const BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
        const UL listed = list ? m_owner.m_BadBlkListed[s] : 0;
        bool bad = false;
        for (UL i = 0; i < listed; ++i) bad |= list[i].block == m_rules.shared;
        return {m_rules.shared, bad, m_rules.shared, m_rules.shared + 1};
    }
    if (block >= d0 && block < d0 + kGroupBlocks * m_LanguageCnt) {
        const UL m = (block - d0) / kGroupBlocks, c = (block - d0) % kGroupBlocks, g = GroupStart(m);
        const UL f = m_GroupStart[s][m][0], sm = m_GroupStart[s][m][1], split = g + kGroupSplit;
        if (c < 4) {
            const UL p = c < 2 ? f + c : sm + c - 2;
            return {p, p >= split, g, split};
        }
        if (c < kGroupSplit) return Skip(s, sm + c - 2, sm + 2, g, split);
        return Skip(s, block, split, split, g + kGroupBlocks);
    }
    const UL t = n - m_rules.tail;
    return Skip(s, block, t, t, n);
}

void MgmtLayout::BlockNumTranslate(UL block, UL* phys) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const Place p = Map(s, block);
        phys[s] = p.out ? kNone : p.phys;
    }
}

// ---------------------------------------------------------------- pages

UL MgmtLayout::CopyOf(UL block, int s) const {
    for (UL a = 0; a < m_rules.areaCount; ++a) {
        const Area& ar = m_rules.areas[a];
        if (block == ar.source || block == ar.source + 1)
            return ar.wsBase + (s < 0 ? 0 : 2 + 2 * UL(s)) + (block - ar.source);
    }
    const UL d0 = D0();
    if (block < d0 || block >= d0 + kGroupBlocks * m_LanguageCnt) return kNone;
    const UL m = (block - d0) / kGroupBlocks, c = (block - d0) % kGroupBlocks;
    for (UL k = 0; k < 6; ++k)
        if (kGroupCopies[k] == c) return m_rules.groupWs + kWsPerGroup * m + (s < 0 ? 0 : 6 * (UL(s) + 1)) + k;
    return kNone;
}

void MgmtLayout::PageDataGet(UL block, UL page, BadBlockMgr::DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block >= m_owner.m_dev_blocks || page >= m_owner.m_pages_per_blk)
        return m_owner.BadBlockMgr::PageDataGet(block, page, mode, buf, impi);  // raises 40
    UC* own[MAX_SOCKET_NUM] = {};
    bool generated = false;
    if ((block == 0 || block == kRunBase) && page == 0) {
        generated = true;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) own[s] = m_MgmtPage_p[s];
    } else if (m_WorkSpace_p && CopyOf(block, 0) != kNone) {
        generated = true;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) own[s] = WorkBlock(CopyOf(block, s)) + u64(page) * m_PageBytes;
    } else {
        m_owner.BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) own[s] = buf[0];
    }
    bool left = false;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (Map(s, block).out) own[s] = nullptr, left = true;
    if (!generated && !left) return;
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = own[s];
}

void MgmtLayout::Store_Address_Into_Managment_Block(UC* page, UL index, UL block) const {
    const UL at = index < 100   ? 10 + 4 * index
                  : index < 200 ? 128 + 4 * (index - 100)
                                : kListAt + 4 * (index % kListMax);
    bo::store_be32(page + at, u32(block * AddressUnit()));
}

void MgmtLayout::Store_ECC_Into_Managment_Block(UC* page, UL selector) const {
    UC* half = page + 128 * selector;
    bo::store_be32(half + 124, quillomar2::tools_calculate_ecc(half, 128));
}

UL MgmtLayout::Search_Valid_Block(int s, UL from) const { return m_owner.SkipTranslateSocket(s, from, from); }

UL MgmtLayout::Assign_Dynamic_Region(int s, UL from, UL n) const {
    const BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
    const UL listed = list ? m_owner.m_BadBlkListed[s] : 0;
    for (u64 y = from;;) {
        bool hit = false;
        u64 last = 0;  // the last listed block of the window
        for (UL i = 0; i < listed; ++i)
            if (list[i].block >= y && list[i].block < y + n) hit = true, last = std::max<u64>(last, list[i].block);
        if (!hit) return UL(y);
        y = last + 1;
    }
}

UL MgmtLayout::ListRoom() const { return std::min<UL>(kListMax, (m_PageBytes - kListAt) / 4); }

void MgmtLayout::NewDevicesNotify() {
    m_owner.BadBlockMgr::NewDevicesNotify();
    const UL n = m_owner.m_dev_blocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* page = m_MgmtPage_p.Erased(s, m_PageBytes);
        if (!page) continue;
        std::memcpy(page, kName, 10);
        for (UL f = 0; f < m_rules.fixedCount; ++f) {
            const Fixed& e = m_rules.fixed[f];
            Store_Address_Into_Managment_Block(page, e.index, e.fromEnd ? n - e.block : e.block);
        }
    }
    if (!m_WorkSpace_p) return;
    const u64 bytes = BlockBytes();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (UL m = 0; m < m_LanguageCnt; ++m)
            for (UL k = 0; k < 6; ++k) {
                const UL b = GroupStart(m) + kGroupCopies[k];
                std::memcpy(WorkBlock(CopyOf(b, s)), WorkBlock(CopyOf(b, -1)), bytes);
            }
        for (UL a = 0; a < m_rules.areaCount; ++a)
            for (UL k = 0; k < 2; ++k) {
                const UL b = m_rules.areas[a].source + k;
                std::memcpy(WorkBlock(CopyOf(b, s)), WorkBlock(CopyOf(b, -1)), bytes);
            }
    }
}

void MgmtLayout::CompletePage(int s) {
    UL* r = m_RunStart[s];
    for (UL i = 0; i < m_rules.runCount; ++i) {
        const Run& run = m_rules.runs[i];
        r[i] = Assign_Dynamic_Region(s, i == 0 ? kRunBase : r[i - 1] + run.step, run.len);
    }
    for (UL m = 0; m < m_LanguageCnt; ++m) {
        UL* fs = m_GroupStart[s][m];
        fs[0] = Assign_Dynamic_Region(s, GroupStart(m), 2);
        fs[1] = Assign_Dynamic_Region(s, fs[0] + 2, 2);
    }
    UC* page = m_MgmtPage_p[s];
    if (!page) return;
    for (UL f = 0; f < m_rules.firstGoodCount; ++f)
        Store_Address_Into_Managment_Block(page, m_rules.firstGood[f].index,
                                           Search_Valid_Block(s, m_rules.firstGood[f].from));
    UL index = 2;
    for (UL i = 0; i < m_rules.runCount; ++i)
        for (UL e = 0; e < m_rules.runs[i].entries; ++e)
            Store_Address_Into_Managment_Block(page, index++, r[i] + m_rules.runs[i].offsets[e]);
    Store_ECC_Into_Managment_Block(page, 0);
    for (UL m = 0; m < m_LanguageCnt; ++m) {
        const UL g = GroupStart(m), first = Search_Valid_Block(s, g + kGroupSplit);
        const UL entry[6] = {
            m_GroupStart[s][m][0], m_GroupStart[s][m][1], g + kGroupSplit, first, Search_Valid_Block(s, first + 1),
            g + kGroupBlocks};
        for (UL k = 0; k < 6; ++k) Store_Address_Into_Managment_Block(page, 100 + 6 * m + k, entry[k]);
    }
    Store_ECC_Into_Managment_Block(page, 1);
    const BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
    const UL listed = list ? std::min(m_owner.m_BadBlkListed[s], ListRoom()) : 0;
    for (UL j = 0; j < listed; ++j) Store_Address_Into_Managment_Block(page, kListIndex + j, list[j].block);
}

void MgmtLayout::PatchWord(UL dstCopy, UL eccCopy, u64 at, UL v, UL b, UL to) {
    UC* word = WorkBlock(dstCopy) + at;
    bo::store_be32(word, u32(v + AddressUnit() * (to - b)));
    bo::store_be32(WorkBlock(eccCopy) + at, quillomar2::tools_calculate_ecc(word, 4));
}

void MgmtLayout::PatchCopies() {
    if (!m_WorkSpace_p) return;
    const UL a = AddressUnit(), n = m_owner.m_dev_blocks;
    const u64 bytes = BlockBytes() & ~u64(3);
    static constexpr UL kPatched[3][2] = {{0, 2}, {1, 3}, {4, 5}};  // copy index, its ECC copy
    for (UL m = 0; m < m_LanguageCnt; ++m)
        for (const auto& pc : kPatched) {
            const UL base = m_rules.groupWs + kWsPerGroup * m;
            const UC* src = WorkBlock(base + pc[0]);
            for (u64 at = 0; at < bytes; at += 4) {
                const UL v = bo::load_be32(src + at);
                if (v == 0xFFFFFFFFu) continue;
                const UL b = v / a;
                if (b >= n) return m_owner.Raise(40, __LINE__, m_rules.file, nullptr);
                for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
                    const UL to = Map(s, b).phys;
                    if (to != b)
                        PatchWord(base + 6 * (UL(s) + 1) + pc[0], base + 6 * (UL(s) + 1) + pc[1], at, v, b, to);
                }
            }
        }
    for (UL k = 0; k < m_rules.areaCount; ++k) {
        const Area& ar = m_rules.areas[k];
        const UC* src = WorkBlock(ar.wsBase);
        for (u64 at = 0; at < bytes; at += 4) {
            const UL v = bo::load_be32(src + at);
            if (v == 0xFFFFFFFFu) continue;
            const UL b = v / a;
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
                const UL to = m_RunStart[s][ar.run] + ar.offset;
                if (to != b) PatchWord(ar.wsBase + 2 + 2 * UL(s), ar.wsBase + 3 + 2 * UL(s), at, v, b, to);
            }
        }
    }
}

// ---------------------------------------------------------------- power-up

bool MgmtLayout::CheckOverflow(int s, UL imageBytes, std::vector<UC>& block) {
    FlashProgAPI* api = m_owner.m_flashapi_p;
    const u64 bytes = BlockBytes();
    const int shown = int(BadBlockMgr::SocketNumChange(UL(s) + 1));
    for (UL l = 0; l < m_owner.m_dev_blocks; ++l) {
        const Place p = Map(s, l);
        if (!p.out || !api->BlockEnableGet(1, l)) continue;
        bool data = true;  // blocks 0 and 65 carry the management page
        if (l != 0 && l != kRunBase) {
            const UL k = m_WorkSpace_p ? CopyOf(l, s) : kNone;
            if (k != kNone) {
                data = !Blank(WorkBlock(k), bytes);
            } else if (bytes * l + bytes > imageBytes) {
                data = false;
            } else {
                block.resize(bytes);
                UC* at = block.data();
                if (api->ImageBufGet(bytes * l, &at, UL(bytes)) < bytes || !at) {
                    m_owner.Raise(552, __LINE__, m_rules.file, kImageBuf);
                    return false;
                }
                data = !Blank(at, bytes);
            }
        }
        if (data)
            return m_owner.FailSocketf(s, "Logical block %u does not fit blocks %u-%u on Skt%d", unsigned(l),
                                       unsigned(p.first), unsigned(p.end - 1), shown);
    }
    return true;
}

int MgmtLayout::BadBlocksReadNotify() {
    const int r = m_owner.BadBlockMgr::BadBlocksReadNotify();
    if (r) return r;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) CompletePage(s);
    PatchCopies();

    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    const UL imageBytes = UserDataImageSizeGet(m_owner.m_flashapi_p, __LINE__, m_rules.file);
    std::vector<UC> block;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s))) continue;
        const UL listed = m_owner.m_BadBlkList_p[s] ? m_owner.m_BadBlkListed[s] : 0;
        if (listed > ListRoom()) {
            if (!m_owner.FailSocketf(s, "%u bad blocks do not fit the management page on Skt%d", unsigned(listed),
                                     int(BadBlockMgr::SocketNumChange(UL(s) + 1))))
                return 1;
            continue;
        }
        if (!CheckOverflow(s, imageBytes, block)) return 1;
    }
    return 0;
}

}  // namespace quillomar
