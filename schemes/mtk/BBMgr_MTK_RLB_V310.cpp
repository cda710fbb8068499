#include "mtk/BBMgr_MTK_RLB_V310.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "BchHostFaces.h"
#include "LM_Phapi.h"
#include "byteorder.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"MTK: Rmark pattern", "MTK: Rmark pattern BI"};

static const char* const kFile = "..\\BBMgr_MTK_RLB_V310";

US BBMgr_MTK_RLB_V310::GOOD_BI[2] = {0xFFFF, 0x1234};

namespace {
constexpr US kDefaultBI = 0x1234;
constexpr UL kHeaderBytes = 48, kEntryBytes = 16, kRegionBytes = 48;
const char* const kImFileError = "IM File Error.\n";

UL ceilDiv(UL a, UL b) { return b ? UL((u64(a) + b - 1) / b) : 0; }
}  // namespace

BBMgr_MTK_RLB_V310::BBMgr_MTK_RLB_V310(BBM_CTOR_PARAMS) : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_reader(*this, kFile) {}

BadBlockMgr* BBMgr_MTK_RLB_V310::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_MTK_RLB_V310>(p, 0); }

// ---- image access ----

// Reads `size` bytes from the raw image offset. With skipSpare the bytes come
// from main areas only (the size counts data bytes, an offset in a spare area
// moves on to the next page's main area). swap16 exchanges the bytes of every
// 16-bit word on a 16-bit bus. swap32 turns little-endian words into the
// reader's values: the callers here decode every field with explicit
// little-endian loads, so the bytes stay in the image's order.
bool BBMgr_MTK_RLB_V310::GetImageData(u64 offset, UC* dst, UL size, bool skipSpare, bool /*swap32*/, bool swap16) {
    const u64 Bm = m_mainarea_sz_bytes, Bs = m_spare_sz_bytes, Bp = m_page_sz_bytes;
    if (offset >= u64(m_dev_blocks) * m_pages_per_blk * Bp || !dst || !size) {
        Trace("offset %d pbuf 0x%X size %d\n", int(offset), unsigned(reinterpret_cast<uintptr_t>(dst)), int(size));
        Raise(553, __LINE__, kFile, "Invalid parameter for GetImageData.\n");
        return false;
    }
    auto fetch = [&](u64 at, UC* to, UL n) {
        if (m_reader.TryRaw(at, std::span<u8>(to, n)) != n) Raise(553, __LINE__, kFile, "Size unmatch.\n");
    };
    if (!skipSpare) {
        fetch(offset, dst, size);
    } else {
        UL got = 0;
        u64 at = offset;
        while (got < size) {
            const s64 run = s64(Bm) - s64(at % Bp);
            if (run <= 0) {  // in a spare area: on to the next page
                at = u64(s64(at) + run) + Bs;
                continue;
            }
            const UL n = UL(std::min<u64>(u64(run), size - got));
            fetch(at, dst + got, n);
            got += n;
            at += n + Bs;
        }
    }
    if (swap16) m_reader.Swap16(std::span<u8>(dst, size));
    return true;
}

void BBMgr_MTK_RLB_V310::CheckSpan(const tImage& t) {
    if (t.startBlock >= m_dev_blocks || u64(t.startBlock) + t.blocks > m_dev_blocks)
        Raise(553, __LINE__, kFile, kImFileError);
}

void BBMgr_MTK_RLB_V310::ReadHeader() {
    UC h[kHeaderBytes];
    GetImageData(0, h, kHeaderBytes, true, true, true);
    ImHeader& H = m_header;
    H.pageSize = bo::load_le16(h + 0);
    H.blockSize = bo::load_le16(h + 2);
    H.ioWidth = h[8];
    H.FeatureSet = bo::load_le32(h + 8) >> 8;
    H.FDMVer = bo::load_le16(h + 12);
    H.ECCVer = bo::load_le16(h + 14);
    H.IMEXVer = bo::load_le32(h + 16);
    H.bootTableOffset = bo::load_le32(h + 32);
    H.imageTableOffset = bo::load_le32(h + 36);
    H.ctrlInfoOffset = bo::load_le32(h + 40);
    H.bootCount = bo::load_le16(h + 44);
    H.imageCount = bo::load_le16(h + 46);
    Trace("BBMgr_MTK_RLB_V310::Initialize() pageSize %d fdmVer %d \n", int(H.pageSize), int(H.FDMVer));
    if (H.FeatureSet != 0 || H.FDMVer != 0x500 || H.ECCVer != 3 || H.IMEXVer != 1) {
        Trace("IM File is not supported. FeatureSet 0x%X FDMVer 0x%X ECCVer 0x%X IMEXVer 0x%X\n",
              unsigned(H.FeatureSet), unsigned(H.FDMVer), unsigned(H.ECCVer), unsigned(H.IMEXVer));
        Raise(553, __LINE__, kFile, "IM File is not supported");
    }
    const UL Bd = m_pages_per_blk * m_mainarea_sz_bytes;
    if (Bd / 1024 != H.blockSize || m_mainarea_sz_bytes != H.pageSize || H.ioWidth != m_data_width) {
        Trace("IM File is unmatch with device. blockSize 0x%X pageSize 0x%X ioWidth 0x%X\n", unsigned(H.blockSize),
              unsigned(H.pageSize), unsigned(H.ioWidth));
        Raise(553, __LINE__, kFile, "IM File is unmatch with device");
    }
}

void BBMgr_MTK_RLB_V310::ReadTables() {
    auto table = [&](UL offset, US count, std::vector<tImage>& out) {
        std::vector<UC> raw(std::size_t(count) * kEntryBytes);
        GetImageData(offset, raw.data(), UL(raw.size()), true, true, true);
        out.assign(count, {});
        for (US i = 0; i < count; ++i) {
            const UC* e = raw.data() + std::size_t(i) * kEntryBytes;
            out[i] = {bo::load_le32(e), bo::load_le32(e + 4), bo::load_le32(e + 8), bo::load_le32(e + 12)};
        }
    };
    table(m_header.bootTableOffset, m_header.bootCount, m_bootTable);
    table(m_header.imageTableOffset, m_header.imageCount, mImage);
    // Every table entry's blocks index the per-socket block tables.
    for (const tImage& t : m_bootTable) CheckSpan(t);
    for (const tImage& t : mImage) CheckSpan(t);

    m_codeImageCnt = UL(mImage.size());
    for (UL i = 0; i < mImage.size(); ++i)
        if (mImage[i].attr & IMG_ATTR_FS_START) {
            m_codeImageCnt = i;
            break;
        }
    m_fsImageCnt = UL(mImage.size()) - m_codeImageCnt;
    Trace("BBMgr_MTK_RLB_V310::Initialize() m_codeImageCnt %d m_fsImageCnt %d \n", int(m_codeImageCnt),
          int(m_fsImageCnt));

    UC sz[4];
    GetImageData(m_header.ctrlInfoOffset, sz, 4, true, true, true);
    const UL size = bo::load_le32(sz);
    Trace("BBMgr_MTK_RLB_V310::Initialize() m_ctrlInfo.size %d \n", int(size));
    // A list longer than the image's data bytes cannot be read.
    if (u64(size) * 4 > u64(m_dev_blocks) * m_pages_per_blk * m_mainarea_sz_bytes)
        Raise(553, __LINE__, kFile, kImFileError);
    std::vector<UC> raw(std::size_t(size) * 4);
    GetImageData(u64(m_header.ctrlInfoOffset) + 4, raw.data(), UL(raw.size()), true, true, true);
    m_ctrlInfo.assign(size, 0);
    for (UL i = 0; i < size; ++i) {
        m_ctrlInfo[i] = bo::load_le32(raw.data() + 4 * std::size_t(i));
        if (m_ctrlInfo[i] >= m_dev_blocks) Raise(553, __LINE__, kFile, kImFileError);
    }
}

void BBMgr_MTK_RLB_V310::InitCodeData() {
    const UL n = m_codeImageCnt;
    const bool lastIsB = (mImage[n - 1].attr & IMG_ATTR_B_IMAGE) != 0;
    for (UL i = 0; i < n; ++i) {
        if ((mImage[i].attr & IMG_ATTR_B_IMAGE) && i + 1 != n)
            Raise(553, __LINE__, kFile, "B-Image is not the last code image");
        if (mImage[i].attr & IMG_ATTR_U_IMAGE) {
            if (!lastIsB) Raise(553, __LINE__, kFile, "U-Image is not the last code image");
            m_UImageIdx = int(i);
        }
    }
    UC v[4];
    GetImageData(u64(mImage[0].startBlock) * m_pages_per_blk * m_page_sz_bytes + 20, v, 4, true, true, true);
    m_normalCBRBlockCount = bo::load_le32(v);
    Trace("BBMgr_MTK_RLB_V310::InitCodeData() m_normalCBRBlockCount %d\n", int(m_normalCBRBlockCount));
    mImage[0].maxBlocks = mImage[0].blocks;
    mImage[0].blocks = UL(2 * u64(m_normalCBRBlockCount));
    CheckSpan(mImage[0]);
}

void BBMgr_MTK_RLB_V310::InitFSData() {
    Trace("BBMgr_MTK_RLB_V310::InitFSData() Start\n");
    if (!m_fsImageCnt) Raise(553, __LINE__, kFile, "There is no need to make FS.\n");
    const UL P = m_pages_per_blk, Bm = m_mainarea_sz_bytes, Bp = m_page_sz_bytes, D = m_dev_blocks;
    const u64 Bb = u64(P) * Bp, Bd = u64(P) * Bm;
    m_fs.assign(m_fsImageCnt, {});
    for (UL f = 0; f < m_fsImageCnt; ++f) {
        const tImage& t = mImage[m_codeImageCnt + f];
        const u64 end = u64(t.startBlock) + t.blocks;
        for (u64 e = t.startBlock; e < end;) {
            UC r[kRegionBytes];
            GetImageData(e * Bb, r, kRegionBytes, false, true, true);
            FsRegion rg;
            rg.start = UL(e);
            FsRegionHeader& h = rg.h;
            h.headBlocks = bo::load_le32(r + 0);
            h.groupCnt = bo::load_le32(r + 4);
            h.mapEntryCnt = bo::load_le32(r + 8);
            h.mappedBlocks = bo::load_le32(r + 12);
            h.firstSpareIndex = bo::load_le32(r + 20);
            h.dataBytes = bo::load_le32(r + 28);
            const u64 next = e + h.headBlocks + (h.dataBytes + Bd - 1) / Bd + h.mappedBlocks;
            // The region must move on, stay in its image, and leave room for its
            // replacement rows and group counters inside its data.
            if (next > end || next == e || h.groupCnt == 0 || u64(h.dataBytes) < 16 + 2 * u64(h.groupCnt) ||
                2 * u64(h.mappedBlocks) > h.dataBytes || u64(ceilDiv(h.dataBytes, Bm)) * Bp > 0xFFFFFFFFu ||
                u64(h.mapEntryCnt) * 4 > u64(D) * P * Bm)
                Raise(553, __LINE__, kFile, kImFileError);
            if (h.mapEntryCnt) {
                std::vector<UC> m(std::size_t(h.mapEntryCnt) * 4);
                GetImageData(e * Bb + kRegionBytes, m.data(), UL(m.size()), false, true, true);
                rg.map.resize(h.mapEntryCnt);
                for (UL i = 0; i < h.mapEntryCnt; ++i) {
                    rg.map[i] = bo::load_le32(m.data() + 4 * std::size_t(i));
                    if ((rg.map[i] >> 8) >= D) Raise(553, __LINE__, kFile, kImFileError);
                }
            }
            for (u64 b = e + h.headBlocks; b < next; ++b) m_flashapi_p->BlockEnableSet(1, UL(b), 1);
            m_fs[f].regions.push_back(std::move(rg));
            e = next;
        }
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_fsData[s].clear();
        m_fsData[s].resize(m_fsImageCnt);
        for (UL f = 0; f < m_fsImageCnt; ++f)
            for (const FsRegion& rg : m_fs[f].regions) {
                m_fsData[s][f].emplace_back();
                HostAlloc<UC>(m_fsData[s][f].back(), ceilDiv(rg.h.dataBytes, Bm) * Bp, 0, __LINE__, kFile);
            }
    }
}

void BBMgr_MTK_RLB_V310::Initialize() {
    BadBlockMgr::Initialize();
    GOOD_BI[1] = kDefaultBI;  // a job without "MTK: Rmark pattern BI" gets the default
    const UL D = m_dev_blocks, Bp = m_page_sz_bytes;
    for (int k = 0; k < 2; ++k) m_biCheck[k] = HostAlloc<UC>(m_biBuf[k], D, 0, __LINE__, kFile);
    m_factoryMarked = HostAlloc<UC>(m_factoryBuf, D, 0, __LINE__, kFile);
    for (UL b = 0; b < NumBlocksProgGet(); ++b) m_flashapi_p->BlockEnableSet(1, b, 0);

    m_header = {};
    m_bootTable.clear(), mImage.clear(), m_ctrlInfo.clear(), m_fs.clear();
    m_codeImageCnt = m_fsImageCnt = m_normalCBRBlockCount = 0;
    m_UImageIdx = -1;
    ReadHeader();
    ReadTables();
    if (m_codeImageCnt) InitCodeData();
    if (m_fsImageCnt) InitFSData();

    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_BlockMap[s] = HostAlloc<UL>(m_mapBuf[s], D, 0xFF, __LINE__, kFile);
        m_blockPos[s] = HostAlloc<UL>(m_posBuf[s], D, 0xFF, __LINE__, kFile);
        m_PageBuf[s] = HostAlloc<UC>(m_pageBufs[s], Bp, 0xFF, __LINE__, kFile);
        m_usedBlk[s] = HostAlloc<UC>(m_usedBuf[s], D, 0, __LINE__, kFile);
        const UL boots = std::max<UL>(1, UL(m_bootTable.size())), codes = std::max<UL>(1, m_codeImageCnt);
        m_bootSpan[s] = HostAlloc<RemapSpan>(m_bootBuf[s], boots, 0, __LINE__, kFile);
        m_codeSpan[s] = HostAlloc<RemapSpan>(m_codeBuf[s], codes, 0, __LINE__, kFile);
        m_validBytes[s] = HostAlloc<UL>(m_validBuf[s], D, 0, __LINE__, kFile);
    }
    auto select = [&](const tImage& t) {
        for (u64 b = t.startBlock; b < u64(t.startBlock) + t.blocks; ++b) m_flashapi_p->BlockEnableSet(1, UL(b), 1);
    };
    for (const tImage& t : m_bootTable) select(t);
    for (UL j = 0; j < m_codeImageCnt; ++j) select(mImage[j]);
    if (m_flashapi_p->BlockEnableGet(1, 0)) Raise(553, __LINE__, kFile, "DummyBlk shouldn't be programmed!");
    m_flashapi_p->BlockEnableSet(1, 0, 1);
    m_flashapi_p->BlockEnableCommit();

    m_workPage = HostAlloc<UC>(m_workBuf, Bp, 0xFF, __LINE__, kFile);
    m_imagePage = HostAlloc<UC>(m_imageBuf, Bp, 0xFF, __LINE__, kFile);
    if (!m_remarkPattern) {
        void* text = nullptr;
        const int n = m_flashapi_p->SFDataGet("MTK: Rmark pattern", &text);
        if (n > 0 && text) {
            m_remarkPattern = static_cast<char*>(text);
            m_remarkLength = UL(strnlen(m_remarkPattern, std::size_t(n)));
            Trace("MTK: Rmark pattern: %.*s\n", int(m_remarkLength), m_remarkPattern);
        } else {
            if (text) m_flashapi_p->MemFree(text);
            m_remarkPattern = static_cast<char*>(m_flashapi_p->MemAlloc(sizeof REMARK_PATTERN));
            if (!m_remarkPattern) Raise(553, __LINE__, kFile, "Malloc is not successful.");
            std::memcpy(m_remarkPattern, REMARK_PATTERN, sizeof REMARK_PATTERN);
            m_remarkLength = sizeof REMARK_PATTERN - 1;
        }
    }
    UL bi = 0;
    if (m_flashapi_p->SFValueGet("MTK: Rmark pattern BI", &bi)) {
        Trace("MTK: Rmark pattern BI: 0x%X\n", unsigned(bi));
        GOOD_BI[1] = US(bi & 0xFFFF);
    }
}

UL BBMgr_MTK_RLB_V310::NumBlocksProgGet() { return m_dev_blocks > m_BlkBadMax ? m_dev_blocks - m_BlkBadMax : 0; }
UL BBMgr_MTK_RLB_V310::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_MTK_RLB_V310::BlockNumTranslate(UL block, UL* phys) {
    bool unused = false;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = m_BlockMap[s] && block < m_dev_blocks ? m_BlockMap[s][block] : kUnmapped;
        if (phys[s] == kUnmapped && !(m_failed & (1u << s))) unused = true;
    }
    // An unmapped block is written nowhere on that socket.
    if (unused) Trace("unused %d blk has called\n", int(block));
}

void BBMgr_MTK_RLB_V310::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    const UL D = m_dev_blocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_BlockMap[s]) std::memset(m_BlockMap[s], 0xFF, std::size_t(D) * 4);
        if (m_blockPos[s]) std::memset(m_blockPos[s], 0xFF, std::size_t(D) * 4);
        if (m_PageBuf[s]) std::memset(m_PageBuf[s], 0xFF, m_page_sz_bytes);
        if (m_usedBlk[s]) std::memset(m_usedBlk[s], 0, D);
        // A new part takes no file-system page patched for the one before it.
        if (m_validBytes[s]) std::memset(m_validBytes[s], 0, std::size_t(D) * 4);
    }
    if (m_imagePage) std::memset(m_imagePage, 0xFF, m_page_sz_bytes);
}

// ---- per-socket layout ----

bool BBMgr_MTK_RLB_V310::Fail(int s) {
    m_failed = u16(m_failed | (1u << s));
    if (!m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, 1u << s, 0, 1)) m_noneLeft = true;
    return false;
}

bool BBMgr_MTK_RLB_V310::NotEnough(int s) {
    Postf("Not enough blocks on SKT %d \n", int(SocketNumChange(UL(s) + 1)));
    return Fail(s);
}

bool BBMgr_MTK_RLB_V310::BadBlockOverNum(int s, const tImage& t) {
    if (!t.maxBlocks) return true;
    UL used = 0;
    for (u64 b = t.startBlock; b < u64(t.startBlock) + t.blocks; ++b)
        if (m_usedBlk[s][b] && ++used > t.maxBlocks) return NotEnough(s);
    return true;
}

bool BBMgr_MTK_RLB_V310::MakeLastGoodBlockTable(int s) {
    for (UL b = m_dev_blocks; b-- > 0;)
        if (!m_usedBlk[s][b]) {
            m_BlockMap[s][0] = b;
            m_usedBlk[s][b] = 1;
            return true;
        }
    return Fail(s);
}

bool BBMgr_MTK_RLB_V310::MakeBootRemapTable(int s) {
    const UL P = m_pages_per_blk, D = m_dev_blocks, size = UL(m_ctrlInfo.size());
    const UL* idx = m_ctrlInfo.data();
    UL* map = m_BlockMap[s];
    UL* pos = m_blockPos[s];
    const UC* used = m_usedBlk[s];
    UL c = 0;
    for (std::size_t i = 0; i < m_bootTable.size(); ++i) {
        const tImage& t = m_bootTable[i];
        if (!BadBlockOverNum(s, t)) return false;
        for (UL b = t.startBlock; b < t.startBlock + t.blocks; ++b) {
            if (i == 0) {
                while (c < D && used[c]) ++c;
                if (c >= D) return NotEnough(s);
                map[b] = c;
            } else {
                while (c < size && used[idx[c]]) ++c;
                if (c >= size) return NotEnough(s);
                map[b] = idx[c];
            }
            pos[b] = c++;
        }
        RemapSpan& sp = m_bootSpan[s][i];
        if (i == 0) {
            if (t.blocks) {
                const UL last = map[t.startBlock + t.blocks - 1];
                for (UL x = 0; x < size; ++x)
                    if (idx[x] == last) {
                        c = x + 1;
                        break;
                    }
            }
            sp.startPage = t.startBlock * P;
        } else {
            sp.startPage = pos[t.startBlock] * P;
        }
        sp.usedEndPage = c * P - 1;
        sp.spanEndPage = t.maxBlocks ? sp.startPage + t.maxBlocks * P : c * P;
        c = P ? sp.spanEndPage / P : 0;
    }
    m_brlytFirstStart[s] = m_bootTable.size() >= 2 ? m_bootSpan[s][1].startPage : 0;
    m_bootEnd[s] = m_bootSpan[s][m_bootTable.size() - 1].spanEndPage;
    return true;
}

bool BBMgr_MTK_RLB_V310::MakeCodeRemapTable(int s) {
    if (!m_codeImageCnt) return true;
    const UL P = m_pages_per_blk, size = UL(m_ctrlInfo.size());
    const UL* idx = m_ctrlInfo.data();
    UL* map = m_BlockMap[s];
    UL* pos = m_blockPos[s];
    const UC* used = m_usedBlk[s];
    const tImage& t0 = mImage[0];
    if (!t0.maxBlocks || !t0.blocks) Raise(553, __LINE__, kFile, "Invalid mImage[0] blocks");
    const UL k = P ? m_bootEnd[s] / P : 0;
    m_cbrPrev[s] = k - 1;
    m_cbrStart[s] = k;
    m_cbrEnd[s] = k + t0.maxBlocks - 1;
    UL c = k, r = k + 2 * m_normalCBRBlockCount;
    for (UL j = 0; j < m_codeImageCnt; ++j) {
        const tImage& t = mImage[j];
        if (!BadBlockOverNum(s, t)) return false;
        const UL first = t.startBlock;
        for (UL b = first; b < first + t.blocks; ++b) {
            if (j == 0) {
                if (c < size && !used[idx[c]]) {
                    map[b] = idx[c];
                } else {
                    while (r < size && used[idx[r]]) ++r;
                    if (r >= size) return NotEnough(s);
                    map[b] = idx[r++];
                }
            } else {
                while (c < size && used[idx[c]]) ++c;
                if (c >= size) return NotEnough(s);
                map[b] = idx[c];
            }
            pos[b] = c++;
            if ((t.attr & IMG_ATTR_FIRST_BLOCK_LAST) && b != first) {
                std::swap(map[b], map[first]);
                std::swap(pos[b], pos[first]);
            }
        }
        RemapSpan& sp = m_codeSpan[s][j];
        if (j == 0) {
            sp.startPage = k * P;
            c = r;
        } else {
            sp.startPage = m_codeSpan[s][j - 1].spanEndPage + 1;
        }
        sp.usedEndPage = c * P - 1;
        sp.spanEndPage = t.maxBlocks ? sp.startPage + t.maxBlocks * P - 1 : c * P - 1;
        c = P ? (sp.spanEndPage + 1) / P : 0;
    }
    return true;
}

bool BBMgr_MTK_RLB_V310::Patch(int s, UL f, UL region, UL k, UL g, UL row) {
    const FsRegionHeader& h = m_fs[f].regions[region].h;
    UC* buf = m_fsData[s][f][region]->bytes();
    const UL Bm = m_mainarea_sz_bytes, Bp = m_page_sz_bytes;
    auto put = [&](UL o, UL v) {
        const u64 at = (u64(o / Bm) * Bp + o % Bm) & ~u64(1);
        if (m_data_width == 8) bo::store_le16(buf + at, u16(v));
        else bo::store_be16(buf + at, u16(v));  // one bus word
    };
    if (m_data_width != 8 && m_data_width != 16) {
        Raise(553, __LINE__, kFile, "Unsupported data width.\n");
        return false;
    }
    put(2 * k, row);
    put(h.dataBytes - 16 + 2 * g, row + 1);
    return true;
}

bool BBMgr_MTK_RLB_V310::MakeFSRemapTable(int s) {
    Trace("BBMgr_MTK_RLB_V310::MakeFSRemapTable() dut %d Start...\n", s);
    const UL P = m_pages_per_blk, Bm = m_mainarea_sz_bytes, Bp = m_page_sz_bytes;
    const UL Bd = P * Bm;
    const u64 Bb = u64(P) * Bp;
    UL* map = m_BlockMap[s];
    const UC* used = m_usedBlk[s];
    for (UL f = 0; f < m_fs.size(); ++f)
        for (UL ri = 0; ri < m_fs[f].regions.size(); ++ri) {
            const FsRegion& rg = m_fs[f].regions[ri];
            const FsRegionHeader& h = rg.h;
            const UL base = rg.start + h.headBlocks, dB = ceilDiv(h.dataBytes, Bd), cnt = UL(rg.map.size());
            std::vector<UL> counter(h.groupCnt, h.firstSpareIndex);
            const UL pages = ceilDiv(h.dataBytes, Bm);
            if (pages) GetImageData(u64(base) * Bb, m_fsData[s][f][ri]->bytes(), pages * Bp, false, false, false);
            bool replaced = false;
            for (UL k = 0; k < h.mappedBlocks; ++k) {
                if (k >= cnt) return NotEnough(s);  // no entry for the block
                const UL v = rg.map[k], blk = v >> 8, g = v & 0xFF;
                if (!used[blk]) {
                    map[base + dB + k] = blk;
                    continue;
                }
                if (g >= h.groupCnt) return NotEnough(s);  // a group without a counter
                UL x = counter[g];
                while (x < cnt && ((rg.map[x] & 0xFF) != g || used[rg.map[x] >> 8])) ++x;
                if (x >= cnt) return NotEnough(s);
                map[base + dB + k] = rg.map[x] >> 8;
                if (!Patch(s, f, ri, k, g, x / h.groupCnt)) return false;
                counter[g] = x + 1;
                replaced = true;
            }
            if (replaced)
                for (UL n = 0; n < dB; ++n) m_validBytes[s][base + n] = n + 1 < dB ? Bd : h.dataBytes - (dB - 1) * Bd;
            s64 w = s64(cnt) - 1;
            const s64 floor = s64(counter[0]);
            for (UL n = 0; n < dB; ++n) {
                while (w >= floor && ((rg.map[size_t(w)] & 0xFF) != 0 || used[rg.map[size_t(w)] >> 8])) --w;
                if (w < floor) return NotEnough(s);
                map[base + n] = rg.map[size_t(w--)] >> 8;
            }
        }
    return true;
}

int BBMgr_MTK_RLB_V310::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    m_noneLeft = false;
    m_failed = 0;
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM && !m_noneLeft; ++s) {
        // A socket out of the job (or failed by the checks) is not laid out: none of its blocks is mapped.
        if (!(active & (1u << s))) {
            m_failed = u16(m_failed | (1u << s));
            continue;
        }
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        for (UL i = 0; list && i < m_BadBlkListed[s] && i <= m_BlkBadMax; ++i)
            if (list[i].block < m_dev_blocks) m_usedBlk[s][list[i].block] = 1;
        // A socket that cannot be placed sits out the rest of its layout.
        MakeLastGoodBlockTable(s) && MakeBootRemapTable(s) && MakeCodeRemapTable(s) && MakeFSRemapTable(s);
    }
    return m_noneLeft ? 1 : 0;
}

// ---- the re-mark check at power-up ----

int BBMgr_MTK_RLB_V310::BB_MarkQueryPage(int index, int /*block*/, int& page, US* data, US* mask) {
    const int k = index % 2;
    page = index / 2;
    const UL o = BI_OFFSET[k] / m_bytes_per_word;
    if (k == 0) FactoryMarkExpect(data, mask);  // the part's own mark, in the same read
    if (m_data_width == 8) {
        data[o] = US(GOOD_BI[k] & 0xFF);
        data[o + 1] = US(GOOD_BI[k] >> 8);
        mask[o] = mask[o + 1] = 0xFF00;
    } else if (m_data_width == 16) {
        data[o] = GOOD_BI[k];
        mask[o] = 0;
    } else {
        Raise(553, __LINE__, kFile, "Unsupported data width");
    }
    return 1;
}

int BBMgr_MTK_RLB_V310::BB_MarkAnalyzePageResult(int index, int block, US* result) {
    if (block < 0 || UL(block) >= m_dev_blocks) Raise(553, __LINE__, kFile, "Parament Error");
    const int k = index % 2;
    const UL o = BI_OFFSET[k] / m_bytes_per_word;
    US v = 0;
    if (m_data_width == 8) v = US(result[o] & result[o + 1]);  // different only when both bytes differ
    else if (m_data_width == 16) v = result[o];
    else Raise(553, __LINE__, kFile, "Unsupported data width");
    m_biCheck[k][block] = UC(v & 0xFF);
    if (k == 0) m_factoryMarked[block] = UC(FactoryMarkRead(result));
    return v;
}

int BBMgr_MTK_RLB_V310::BB_GetBadBlockInfo(UC* info) {
    const UL D = m_dev_blocks;
    bool failed = false;
    u16 fresh = 0, remarked = 0, exhausted = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const UL shown = SocketNumChange(UL(s) + 1);
        if (m_flashapi_p->DutStateGet(shown) != 1) {
            Trace("Socket %d is not active !\n", int(shown));
            continue;
        }
        const UC bit = UC(1u << s);
        bool found = false;
        for (UL b = D; b-- > 0;) {
            if (m_factoryMarked[b] & bit) continue;  // a factory bad block, never the re-mark block
            if (!(m_biCheck[0][b] & bit)) {          // reads 0xFFFF: a fresh part
                fresh = u16(fresh | bit);
                failed = true;
                found = true;
                break;
            }
            if (m_biCheck[1][b] & bit) continue;           // neither 0xFFFF nor GOOD_BI[1]
            m_biCheck[0][b] = UC(m_biCheck[0][b] & ~bit);  // the re-mark block
            remarked = u16(remarked | bit);
            found = true;
            break;
        }
        if (!found) {
            char line[120];
            std::snprintf(line, sizeof line,
                          "BBMgr_MTK_RLB_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket %d\n",
                          int(shown));
            m_flashapi_p->EvtLogPost(line);
            failed = true;
            exhausted = u16(exhausted | bit);
        }
    }
    // The blocks whose indicator is not 0xFFFF, and every block the part's
    // factory mark calls bad: re-marking leaves factory bad blocks as they
    // were, so their indicator reads 0xFFFF.
    if (!failed)
        for (UL b = 0; b < D; ++b) info[b] = UC(m_biCheck[0][b] | m_factoryMarked[b]);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (exhausted & (1u << s)) Trace("we are exception here,Exception of disable re-program socket %d\n", s);
    if (fresh && remarked) {
        char line[80];
        std::snprintf(line, sizeof line, "BYTE %d will to disable re-program ones\n", int(remarked));
        m_flashapi_p->EvtLogPost(line);
        if (!m_flashapi_p->SocketFailSet(AlgorithmTypes::PROGRAM, remarked, 0, 1)) Trace("Exception\n ");
    }
    return failed ? 0 : 1;
}

// ---- pages ----

void BBMgr_MTK_RLB_V310::ConvertFormat(UC* dev, const UC* img) const {
    const UL Bm = m_mainarea_sz_bytes, Bs = m_spare_sz_bytes;
    const UL sectors = std::min({m_page_sz_bytes / kSector, Bm / 512, Bs / 16});
    for (UL i = 0; i < sectors; ++i) {
        std::memcpy(dev + kSector * i, img + 512 * i, 512);
        std::memcpy(dev + kSector * i + 512, img + Bm + 16 * i, 16);
    }
}

void BBMgr_MTK_RLB_V310::PutField(UC* page, UL at, UL value) const {
    if (u64(at) + 4 > m_mainarea_sz_bytes) return;  // a field past the main area is not written
    if (m_data_width == 16) {
        bo::store_be16(page + at, u16(value));  // low half first, each half one bus word
        bo::store_be16(page + at + 2, u16(value >> 16));
    } else {
        bo::store_le32(page + at, value);
    }
}

namespace {
UL getField(const UC* page, UL at, bool wide) {
    return wide ? UL(bo::load_be16(page + at)) | UL(bo::load_be16(page + at + 2)) << 16 : bo::load_le32(page + at);
}
}  // namespace

void BBMgr_MTK_RLB_V310::BuildRemarkPage(UC* page) const {
    const UL L = std::min<UL>(m_remarkLength, m_page_sz_bytes);
    std::memcpy(page, m_remarkPattern, L);
    if (m_data_width == 16) bo::store_be16(page + 512, GOOD_BI[1]);
    else bo::store_le16(page + 512, GOOD_BI[1]);
    if (m_data_width == 16)
        for (UL i = 0; i + 1 < m_page_sz_bytes && i < L; i += 2) std::swap(page[i], page[i + 1]);
}

const BBMgr_MTK_RLB_V310::FsRegion* BBMgr_MTK_RLB_V310::RegionOf(UL block, UL& fsImage, UL& region) const {
    const UL Bd = m_pages_per_blk * m_mainarea_sz_bytes;
    for (UL f = 0; f < m_fs.size(); ++f)
        for (UL r = 0; r < m_fs[f].regions.size(); ++r) {
            const FsRegion& rg = m_fs[f].regions[r];
            const u64 base = u64(rg.start) + rg.h.headBlocks;
            if (block >= base && block < base + ceilDiv(rg.h.dataBytes, Bd)) {
                fsImage = f, region = r;
                return &rg;
            }
        }
    return nullptr;
}

// Assembles socket s's page (b, p) in the work page; true when it is generated.
bool BBMgr_MTK_RLB_V310::BuildPage(int s, UL b, UL p, const UC* img) {
    const UL P = m_pages_per_blk, Bm = m_mainarea_sz_bytes, Bp = m_page_sz_bytes;
    UC* w = m_workPage;
    bool gen = false, copied = false;
    auto copy = [&] {
        if (!copied) std::memcpy(w, img, Bp);
        copied = true;
    };
    const tImage& boot0 = m_bootTable[0];
    if (boot0.blocks && b == boot0.startBlock && p == 1) {
        copy();
        PutField(w, 12, m_brlytFirstStart[s]);
        PutField(w, 16, m_bootEnd[s]);
        for (UL i = 1; i < m_bootTable.size(); ++i) {
            PutField(w, 20 * i + 8, m_bootSpan[s][i].startPage);
            PutField(w, 20 * i + 12, m_bootSpan[s][i].spanEndPage);
        }
        gen = true;
    } else if (m_codeImageCnt && mImage[0].blocks && b == mImage[0].startBlock && (p == 0 || p == 2 || p == 3)) {
        copy();
        const RemapSpan* sp = m_codeSpan[s];
        const UL n = m_codeImageCnt;
        const bool lastIsB = (mImage[n - 1].attr & IMG_ATTR_B_IMAGE) != 0;
        if (p == 0) {
            PutField(w, 64, m_cbrStart[s]);
        } else if (p == 2) {
            PutField(w, 20, m_cbrPrev[s]);
            PutField(w, 24, m_cbrStart[s]);
            PutField(w, 28, m_cbrEnd[s]);
            const UL listed = lastIsB ? n - 1 : n;
            for (UL i = 1; i < listed; ++i) {
                if (mImage[i].attr & IMG_ATTR_U_IMAGE) continue;
                PutField(w, 16 * i + 36, sp[i].startPage);
                PutField(w, 16 * i + 40, sp[i].spanEndPage);
            }
        } else {
            for (UL word = 32; word <= 35; ++word) PutField(w, 4 * word, 0xFFFFFFFFu);
            if (m_UImageIdx >= 0) {
                PutField(w, 4 * 32, sp[m_UImageIdx].startPage / P);
                PutField(w, 4 * 33, sp[m_UImageIdx].usedEndPage / P);
            }
            if (lastIsB) {
                PutField(w, 4 * 34, sp[n - 1].startPage / P);
                PutField(w, 4 * 35, sp[n - 1].usedEndPage / P);
            }
            for (UL j = 0; j < 20 && j + 1 < n; ++j) {
                const tImage& t = mImage[j + 1];
                if (t.attr & (IMG_ATTR_U_IMAGE | IMG_ATTR_B_IMAGE)) continue;
                const UL at = 4 * (j < 10 ? 2 + 3 * j : 6 + 3 * j);
                const RemapSpan& q = sp[j + 1];
                PutField(w, at, q.startPage / P);
                PutField(w, at + 4, q.usedEndPage / P);
                PutField(w, at + 8, t.maxBlocks ? q.startPage / P + t.maxBlocks - 1 : q.usedEndPage / P);
            }
            if (4 * 68 <= Bm) {
                UL sum = 0;
                for (UL word = 0; word < 67; ++word) sum += getField(w, 4 * word, m_data_width == 16);
                PutField(w, 4 * 67, sum);
            }
        }
        gen = true;
    }
    for (UL j = 1; j < m_codeImageCnt; ++j) {
        const tImage& t = mImage[j];
        if (!(t.attr & (IMG_ATTR_MAPPED | IMG_ATTR_FIRST_BLOCK_LAST)) || t.startBlock != b) continue;
        const bool fromP1 = (t.attr & IMG_ATTR_MAP_FROM_P1) != 0;
        if (fromP1 && p == 0) {
            gen = false;
            continue;
        }
        copy();
        const UL E = Bm / 4, q = fromP1 ? p - 1 : p;
        gen = u64(q) * E < t.blocks;
        for (UL n = q * E; gen && n < std::min<u64>(u64(q) * E + E, t.blocks); ++n) {
            const u64 at = u64(t.startBlock) + n + 1;
            PutField(w, 4 * (n - q * E), at < m_dev_blocks ? m_blockPos[s][at] : kUnmapped);
        }
    }
    const UL valid = m_validBytes[s][b];
    if (p < ceilDiv(valid, Bm)) {
        UL f = 0, r = 0;
        const FsRegion* rg = RegionOf(b, f, r);
        if (p == 0) Trace("PageDataGet disk %d region %d\n", int(f), int(r));
        if (!rg || !m_fsData[s][f][r]) {
            Raise(553, __LINE__, kFile, "Algo logic error!.\n");
            return false;
        }
        const u64 at = (u64(b) - rg->start - rg->h.headBlocks) * P + p;
        std::memcpy(w, m_fsData[s][f][r]->bytes() + at * Bp, Bp);
        copied = true;
        gen = true;
    }
    return gen;
}

// Socket s's page buffer from the work page, with the sector code of every whole sector.
void BBMgr_MTK_RLB_V310::SealPage(int s) {
    UC* out = m_PageBuf[s];
    ConvertFormat(out, m_workPage);
    const bool wide = m_data_width == 16;
    if (wide) m_reader.Swap16(std::span<u8>(out, m_page_sz_bytes));
    for (UL i = 0; i < m_page_sz_bytes / kSector; ++i)
        if (!ImxBch4Page::make_ecc_512_4bit_v31(m_flashapi_p, out + kSector * i))
            Raise(553, __LINE__, kFile, "Malloc is not successful.");
    if (wide) m_reader.Swap16(std::span<u8>(out, m_page_sz_bytes));
}

void BBMgr_MTK_RLB_V310::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    const UC* img = buf[0];
    mode = DATA_MODE_GANG;
    if (block == 0) {
        // The re-mark block: the pattern page, then erased pages.
        std::memset(m_PageBuf[0], 0xFF, m_page_sz_bytes);
        if (page == 0) BuildRemarkPage(m_PageBuf[0]);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = m_PageBuf[0];
    } else {
        bool gen[MAX_SOCKET_NUM] = {}, any = false, all = true;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            gen[s] = BuildPage(s, block, page, img);
            if (gen[s]) SealPage(s);
            any = any || gen[s];
            all = all && gen[s];
        }
        if (!all) ConvertFormat(m_imagePage, img);  // the image's own spare bytes pass unchanged
        if (any) mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = gen[s] ? m_PageBuf[s] : m_imagePage;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (!m_BlockMap[s] || block >= m_dev_blocks || m_BlockMap[s][block] == kUnmapped) {
            buf[s] = nullptr;
            mode = DATA_MODE_PER_SOCKET;
        }
}

BBMgr_MTK_RLB_V310::~BBMgr_MTK_RLB_V310() {
    if (m_remarkPattern) m_flashapi_p->MemFree(m_remarkPattern);
    m_remarkPattern = nullptr;
}

BBM_REGISTER_SCHEME("MTK RLB/TF4/JM8 Style V310", 0xe8, kFile, &BBMgr_MTK_RLB_V310::Construct)
