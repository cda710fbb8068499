#include "BBMgr_SAM_PocketMory.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "BchCodes.h"
#include "PartitionEngine.h"
#include "byteorder.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"PocketMory %d End", "PocketMory %d Length", "PocketMory %d Option",
                                                  "PocketMory %d Start"};

namespace {
const char* const kFile = BBMgr_SAMSUNG_Pocketmory::kFileText;
const char* const kNoMemory = "Not enough memory for the PocketMory buffers";
constexpr UL kAllOnes = 0xFFFFFFFF;
}  // namespace

BBMgr_SAMSUNG_Pocketmory::BBMgr_SAMSUNG_Pocketmory(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS),
      m_dwPad{},
      m_pPageBuf{},
      m_pBlankPage(nullptr),
      m_dwStart{},
      m_dwEnd{},
      m_dwLength{},
      m_dwOption{},
      m_dwBankPhysStart{},
      m_dwBankLogStart{},
      m_dwTotBankNum(1),
      m_dwPlanes(1),
      m_ListCount{},
      m_Maps(*this, kFile) {
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: ctor\n");
}

BadBlockMgr* BBMgr_SAMSUNG_Pocketmory::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_SAMSUNG_Pocketmory>(p);
}

void BBMgr_SAMSUNG_Pocketmory::Initialize() {
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: Initialize\n");
    BadBlockMgr::Initialize();
    static const char* const kKinds[4] = {"Start", "End", "Length", "Option"};
    UL* const fields[4] = {m_dwStart, m_dwEnd, m_dwLength, m_dwOption};
    for (int n = 0; n < kRegions; ++n) {
        for (int k = 0; k < 4; ++k) {
            const std::string name = "PocketMory " + std::to_string(n + 1) + " " + kKinds[k];
            SFValueGetPrivate(name.c_str(), &fields[k][n], __LINE__, kFile);
        }
        if (m_dwEnd[n] > m_dev_blocks && m_dwEnd[n] != kAllOnes) {
            Raise(553, __LINE__, kFile, "Partition End Address exceeds device size.");
            return;
        }
    }
    const UL option = m_dwOption[0];
    m_dwTotBankNum = ((option >> 24) & 0xF ? 2 : 1) * ((option >> 28) & 0xF ? 2 : 1);
    m_dwPlanes = (option >> 16) & 0xF ? 2 : 1;
    dbgprintf("m_dwTotBankNum = %d\n", int(m_dwTotBankNum));
    CheckLayout();
    for (UL b = 0; b < m_dwTotBankNum; ++b) {
        m_dwBankLogStart[b] = b * BankSpan();
        m_dwBankPhysStart[b] = b * PhysSpan();
    }
    m_dwPad[0] = m_dwStart[0];
    for (int n = 1; n < 6; ++n) m_dwPad[n] = m_dwStart[n] - (m_dwStart[n - 1] + m_dwLength[n - 1]);
    m_dwPad[6] = m_dwEnd[6] - (m_dwStart[6] + m_dwLength[6]) + 1;
    SelectBlocks();

    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_Maps.Get(s, 4 * m_dev_blocks, __LINE__, kNoMemory);
        if (!m_PageBufs[s]) m_PageBufs[s] = std::make_unique<UC[]>(m_page_sz_bytes);
        m_pPageBuf[s] = m_PageBufs[s].get();
        std::memset(m_pPageBuf[s], 0xFF, m_page_sz_bytes);
        for (UL b = 0; b < m_dwTotBankNum; ++b) m_Cxt[b].Get(s, kCxtBytes, __LINE__, kNoMemory);
    }
    m_Blank = std::make_unique<UC[]>(m_page_sz_bytes);
    m_pBlankPage = m_Blank.get();
    std::memset(m_pBlankPage, 0xFF, m_page_sz_bytes);
}

// The context holds one status byte for each two of region 5's blocks (four),
// 800 list entries, a bitmap of 16384 blocks and one map entry per device
// block; the regions follow each other inside a bank.
void BBMgr_SAMSUNG_Pocketmory::CheckLayout() {
    const UL* S = m_dwStart;
    const UL* L = m_dwLength;
    char text[120];
    auto refuse = [&](US line, const char* message) { Raise(553, line, kFile, message); };
    if (m_mainarea_sz_bytes < kCxtBytes) return refuse(__LINE__, "The VFL context does not fit in the main area.");
    if (m_dev_blocks >= 16384) return refuse(__LINE__, "Devices of 16384 blocks or more are not supported.");
    if (m_img_blocks > m_dev_blocks) return refuse(__LINE__, "Image blks exceed the device size.");
    if (m_BlkBadMax > kListEntries) return refuse(__LINE__, "More than 800 bad blocks allowed.");
    for (int n = 1; n < kRegions; ++n)
        if (u64(S[n - 1]) + L[n - 1] > S[n]) {
            std::snprintf(text, sizeof text, "PocketMory %d Start lies inside region %d.", n + 1, n);
            return refuse(__LINE__, text);
        }
    if (u64(S[6]) + L[6] > u64(m_dwEnd[6]) + 1) return refuse(__LINE__, "PocketMory 7 Length exceeds its region.");
    if (u64(m_dwEnd[6]) + 1 > PhysSpan()) {
        std::snprintf(text, sizeof text, "A bank of %llu blocks exceeds its %u physical blocks.",
                      static_cast<unsigned long long>(u64(m_dwEnd[6]) + 1), unsigned(PhysSpan()));
        return refuse(__LINE__, text);
    }
    if (S[5] - S[4] > 8) return refuse(__LINE__, "PocketMory region 5 holds more than 8 blocks.");
    if (S[6] - S[5] > kListEntries) return refuse(__LINE__, "PocketMory region 6 holds more than 800 blocks.");
}

void BBMgr_SAMSUNG_Pocketmory::SelectBlocks() {
    FlashProgAPI* api = m_flashapi_p;
    for (int n = kRegions; n >= 1; --n) {
        for (UL b = 0; b < m_dwTotBankNum; ++b) {
            const UL base = m_dwBankLogStart[b];
            dbgprintf("dwBankCnt = %d, dwStart = %d, m_dwPad[%d] = %d\n", int(b), int(base), n - 1,
                      int(m_dwPad[n - 1]));
            if (n < kRegions)
                for (UL i = 1; i <= m_dwPad[n - 1]; ++i) api->BlockEnableSet(1, base + m_dwStart[n - 1] - i, 0);
            else
                for (UL blk = m_dwStart[6] + m_dwLength[6]; blk <= m_dwEnd[6]; ++blk)
                    api->BlockEnableSet(1, base + blk, 0);
            api->BlockEnableSet(1, base + m_dwStart[4], 1);
        }
        // Each bank's first block takes its status page.
        for (UL b = 0; b < m_dwTotBankNum; ++b) api->BlockEnableSet(1, m_dwBankLogStart[b], 1);
    }
    api->BlockEnableCommit();
}

UL BBMgr_SAMSUNG_Pocketmory::NumBlocksProgGet() { return m_img_blocks; }
UL BBMgr_SAMSUNG_Pocketmory::NumBlocksReadGet() { return m_img_blocks; }

int BBMgr_SAMSUNG_Pocketmory::CheckInitialBad(UL block, int s) const {
    return block < m_Bad[s].size() && m_Bad[s][block] ? 0 : 1;
}

int BBMgr_SAMSUNG_Pocketmory::BadBlocksReadNotify() {
    if (const int r = BadBlockMgr::BadBlocksReadNotify()) return r;
    if (!Map(0)) return 0;  // not initialised
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_Bad[s] = ListedBlocks(s);
    int result = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (UL b = 0; b < m_dwTotBankNum; ++b) {
            const UL sys = m_dwBankPhysStart[b];
            if (CheckInitialBad(sys, s)) continue;
            if (!FailSocketf(s, "System block is bad, %d bad block in socket %d \n", int(sys),
                             int(SocketNumChange(UL(s) + 1))))
                result = 1;
            break;  // the socket is out of the job
        }
    if (result == 0 && !MapBlocks()) result = 1;
    return result;
}

void BBMgr_SAMSUNG_Pocketmory::MakeVFLCxtLs() {
    const UL* S = m_dwStart;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (UL b = 0; b < m_dwTotBankNum; ++b) {
            UC* c = Cxt(s, b);
            const UL pb = m_dwBankPhysStart[b];
            auto bad = [&](UL blk) { return !CheckInitialBad(pb + blk, s); };
            std::memset(c, 0xFF, kCxtBytes);
            bo::store_le32(c, b);
            for (UL k = 0; k < 10; ++k) bo::store_le16(c + kCxtBlockList + 2 * k, US(S[6] / m_dwPlanes + k));
            bo::store_le16(c + 134, 0);
            bo::store_le32(c + kCxtPosition, 3);
            bo::store_le16(c + 146, 0);
            bo::store_le16(c + 148, 0);
            std::memset(c + kCxtBadList, 0, 2 * kListEntries);
            UL count = 0, listed = 0;
            UC* list = c + kCxtBadList;
            for (UL blk = S[5]; blk < S[6]; ++blk) {
                bo::store_le16(list + 2 * (blk - S[5]), bad(blk) ? 0xFFFF : 0);
                count += bad(blk);
            }
            auto listBad = [&](UL lo, UL hi) {
                for (UL blk = lo; blk < hi; ++blk) {
                    if (!bad(blk)) continue;
                    if (listed < kListEntries) bo::store_le16(list + 2 * listed++, US(blk));
                    c[kCxtBitmap + (blk >> 6)] &= UC(~(1u << (7 - ((blk >> 3) & 7))));
                    ++count;
                }
            };
            listBad(S[3], S[4]);
            for (UL blk = S[4]; blk < S[5]; blk += m_dwPlanes) count += bad(blk);
            // Candidate C holds the context on block S5 + C: its status is that block's.
            for (UL cand = 0; cand < 4 && S[4] + cand < S[5]; ++cand) c[kCxtStatus + cand] = bad(S[4] + cand) ? 1 : 0;
            listBad(S[6], m_dev_blocks);
            m_ListCount[s][b] = listed;
            bo::store_le16(c + kCxtBadCount, US(count));
            bo::store_le16(c + kCxtPlaneCount, US(m_dwPlanes == 1 ? count : (count + 1) / 2));
        }
}

void BBMgr_SAMSUNG_Pocketmory::SetMap(int s, UL b, UL l, UL p) {
    if (l >= BankSpan() || p >= PhysSpan()) return;  // beyond the bank
    Map(s)[m_dwBankLogStart[b] + l] = m_dwBankPhysStart[b] + p;
}

void BBMgr_SAMSUNG_Pocketmory::MapVfsRegion(int s, UL b, UL start, UL length) {
    const UL pb = m_dwBankPhysStart[b];
    const UC* list = Cxt(s, b) + kCxtBadList;
    for (UL m = start; m <= start + length; m += 2)
        for (UL blk = m; blk <= m + 1; ++blk) {
            UL phys = blk;
            if (!CheckInitialBad(pb + blk, s))
                for (UL k = 0; k < m_ListCount[s][b]; ++k)
                    if (bo::load_le16(list + 2 * k) == blk) {
                        phys = m_dwStart[5] + k;
                        break;
                    }
            SetMap(s, b, blk, phys);
        }
}

bool BBMgr_SAMSUNG_Pocketmory::MapBlocks() {
    MakeVFLCxtLs();
    const UL* S = m_dwStart;
    const UL* E = m_dwEnd;
    const UL* L = m_dwLength;
    bool alive = true;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL* map = Map(s);
        const BB_LIST_ENTRY* entries = m_BadBlkList_p[s].get();
        auto countBad = [&](UL pb, UL lo, UL hi) {
            return s64(PartitionEngine::CountInRange([entries](UL i) { return entries[i].block; }, m_BadBlkListed[s],
                                                     pb + lo, pb + hi));
        };
        for (UL b = 0; b < m_dwTotBankNum; ++b)
            for (UL k = 0; k < PhysSpan(); ++k) map[m_dwBankLogStart[b] + k] = m_dwBankPhysStart[b] + k;
        const int shown = int(SocketNumChange(UL(s) + 1));
        bool tocFailed = false, vfsFailed = false, cxtFailed = false;
        for (UL b = 0; b < m_dwTotBankNum && !tocFailed; ++b)
            if (countBad(m_dwBankPhysStart[b], S[1], E[1]) > s64(E[1]) - S[1] - L[1] + 1) {
                tocFailed = true;
                alive = FailSocketf(s, "Not enough blocks in TOC on DUT%d \n", shown) && alive;
            }
        for (UL b = 0; b < m_dwTotBankNum && !vfsFailed; ++b) {
            const UL pb = m_dwBankPhysStart[b];
            if (countBad(pb, S[3], E[3]) + countBad(pb, S[6], E[6]) > s64(E[5]) - S[5]) {
                vfsFailed = true;
                alive = FailSocketf(s, "Not enough blocks in VFS reserved area on DUT%d \n", shown) && alive;
            }
        }
        for (UL b = 0; b < m_dwTotBankNum; ++b) {
            const UL pb = m_dwBankPhysStart[b];
            // Region 2: the TOC on the region's first good block.
            UL toc = S[1];
            while (toc < E[1] && !CheckInitialBad(pb + toc, s)) ++toc;
            SetMap(s, b, S[1], toc);
            // Region 3: good pairs, in order.
            UL next = S[2];
            for (UL m = S[2]; m <= S[2] + L[2]; m += 2)
                if (CheckInitialBad(pb + m, s) && CheckInitialBad(pb + m + 1, s)) {
                    SetMap(s, b, next, m);
                    SetMap(s, b, next + 1, m + 1);
                    next += 2;
                }
            MapVfsRegion(s, b, S[3], L[3]);
            // Region 5: the first good candidate holds the context.
            UC* c = Cxt(s, b);
            bool placed = false;
            for (UL cand = 0; cand < 4 && !placed; ++cand)
                if (c[kCxtStatus + cand] == 0) {
                    bo::store_le32(c + kCxtPosition, (cand + 3) % 4);
                    SetMap(s, b, S[4], S[4] + cand);
                    placed = true;
                }
            if (!placed && !cxtFailed) {
                cxtFailed = true;
                alive = FailSocketf(s, "No good block for the VFL context on DUT%d \n", shown) && alive;
            }
            MapVfsRegion(s, b, S[6], L[6]);
        }
    }
    return alive;
}

void BBMgr_SAMSUNG_Pocketmory::BlockNumTranslate(UL block, UL* phys) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = block < m_dev_blocks && Map(s) ? Map(s)[block] : kAllOnes;
}

void BBMgr_SAMSUNG_Pocketmory::enc_reg(int length, const UC* data, UC* out) {
    PocketMoryBchEcc::enc_reg(length, data, out);
}
void BBMgr_SAMSUNG_Pocketmory::enc_mult(UC f, UC* out) { PocketMoryBchEcc::enc_mult(f, out); }

void BBMgr_SAMSUNG_Pocketmory::MakeSpareData(const UC* main, UC* spare, int mark) const {
    const UL spareBytes = m_spare_sz_bytes, mainBytes = m_mainarea_sz_bytes;
    std::memset(spare, 0xFF, spareBytes);
    static const UC kHead[4] = {0xFF, 0x00, 0xFF, 0xFF};
    std::memcpy(spare, kHead, spareBytes < 4 ? spareBytes : 4);
    // Sector codes at meta bytes `codesAt` + 8s, the meta code at `metaCodeAt`.
    UL sectors = 0, codesAt = 0, metaBytes = 0;
    if (mainBytes == 2048 && spareBytes >= 64) sectors = 4, codesAt = 12, metaBytes = 44;
    else if (mainBytes == 4096 && spareBytes >= 104) sectors = 8, codesAt = 20, metaBytes = 84;
    if (!sectors) return;
    UC meta[512];
    std::memset(meta, 0xFF, sizeof meta);
    meta[4] = mark ? 0x00 : 0xFF;
    for (UL k = 0; k < sectors; ++k) {
        enc_reg(512, main + 512 * k, meta + codesAt + 8 * k);
        meta[codesAt + 8 * k + 7] = 0x00;
    }
    std::memcpy(spare + 4, meta, metaBytes);
    UC* code = spare + 4 + metaBytes;
    enc_reg(512, meta, code);
    code[7] = 0x00;
    std::memcpy(code + 8, code, 8);
}

void BBMgr_SAMSUNG_Pocketmory::BuildCxtPage(int s, UL bank) {
    UC* page = m_pPageBuf[s];
    std::memset(page, 0, m_mainarea_sz_bytes);
    std::memcpy(page, Cxt(s, bank), kCxtBytes);
    MakeSpareData(page, page + m_mainarea_sz_bytes, 1);
}

void BBMgr_SAMSUNG_Pocketmory::BuildStatusPage(int s, UL bank) {
    UC* page = m_pPageBuf[s];
    std::memset(page, 0xFF, m_mainarea_sz_bytes);
    std::memcpy(page, Cxt(s, bank) + kCxtStatus, 4);
    MakeSpareData(page, page + m_mainarea_sz_bytes, 0);
}

void BBMgr_SAMSUNG_Pocketmory::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    for (UL b = 0; b < m_dwTotBankNum; ++b) {
        const bool cxt = block == m_dwBankLogStart[b] + m_dwStart[4] && page == 0;
        const bool status = m_pages_per_blk > kStatusPage && block == m_dwBankLogStart[b] && page == kStatusPage;
        if (!cxt && !status) continue;
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (cxt) BuildCxtPage(s, b);
            else BuildStatusPage(s, b);
            buf[s] = m_pPageBuf[s];
        }
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    ErasedPageLeftOut(block, page, buf, m_pBlankPage, true);
}

BBMgr_SAMSUNG_Pocketmory::~BBMgr_SAMSUNG_Pocketmory() {
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: dtor\n");
    m_Maps.Release();
    for (auto& c : m_Cxt) c.Release();
}

BBM_REGISTER_SCHEME("Samsung PocketMory Filesystem", 0x6F, "..\\BBMgr_SAM_PocketMory",
                    &BBMgr_SAMSUNG_Pocketmory::Construct)
