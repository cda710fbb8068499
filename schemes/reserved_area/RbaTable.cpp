#include "reserved_area/RbaTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BchCodes.h"
#include "BrcmBch.h"
#include "HammingEcc.h"
#include "RbaQtx14Rs.h"
#include "byteorder.h"

namespace rba {

namespace {
constexpr UL kSector = 512, kChunk = 16, kSector528 = 528;
// The BCH message of a sector: its 512 bytes and spare chunk bytes 0 to 8.
constexpr UL kBchMessage = kSector + 9, kBchParityAt = 9;
}  // namespace

bool CheckAreas(BadBlockMgr& m, const char* file, const Lines& lines, UL ubaStart, UL rbaStart, UL rbaCount,
                bool emptyAtEnd) {
    const UL dev = m.m_dev_blocks;
    const char* refusal = nullptr;
    US line = 0;
    if (m.m_img_blocks > dev) refusal = "Image blks exceed device blks", line = lines.imageBlks;
    else if (ubaStart >= dev) refusal = "UBA area exceeds device size.", line = lines.uba;
    // A device too small for the layout has no RBA block (its start would wrap).
    else if ((rbaStart >= dev && !(emptyAtEnd && rbaCount == 0 && rbaStart == dev)) || u64(rbaStart) + rbaCount > dev)
        refusal = "RBA area exceeds device size.", line = lines.rba;
    else if (ubaStart >= rbaStart && rbaStart + rbaCount >= ubaStart)
        refusal = "UBA start block is in RBA area.", line = lines.ubaInRba;
    if (!refusal) return true;
    m.Raise(553, line, file, refusal);
    return false;
}

void RbaTable::Setup(BadBlockMgr& m, const char* file, const Params& p, const Lines& lines, bool rbaShown, bool blank) {
    m_p = p;
    const UL dev = m.m_dev_blocks;
    char line[96];
    if (rbaShown)
        std::snprintf(line, sizeof line, "Device Total Blocks=%d, Reserved Area Blocks = %d", int(dev),
                      int(m_RBABlkCnt));
    else std::snprintf(line, sizeof line, "Device Total Blocks=%d, Reserved Area Blocks", int(dev));
    m.m_flashapi_p->EvtLogPost(line);
    std::snprintf(line, sizeof line, "User Block Start=%d", int(m_UBAStart));
    m.m_flashapi_p->EvtLogPost(line);

    if (!CheckAreas(m, file, lines, m_UBAStart, m_usRBAStart, m_RBABlkCnt)) return;
    // The table pages are handed out with the image's pages: an image that ends
    // before the table blocks would leave the part without its table.
    if (m.m_img_blocks <= std::max(m_BBTBlock, m_BBTDupBlock))
        return m.Raise(553, __LINE__, file, "Image blks end before the RBA table blocks.");

    // A socket never lists more bad blocks than the RBA or the table holds.
    m.m_BlkBadMax = std::min({m.m_BlkBadMax, m_RBABlkCnt, p.capacity});
    m.BadBlockMgr::Initialize();

    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!dwBlockMap[s]) {
            dwBlockMap[s] = static_cast<UL*>(m.m_flashapi_p->MemAlloc(dev * UL(sizeof(UL))));
            if (!dwBlockMap[s]) return m.Raise(553, __LINE__, file, "No enough space for malloc dwBlockMap.");
        }
        std::memset(dwBlockMap[s], 0xFF, dev * sizeof(UL));
        UC* page = m_BMPBuf.Get(s, m.m_page_sz_bytes, __LINE__, "No enough space for malloc m_BMPBuf.");
        std::memset(page, p.mainFill, m.m_page_sz_bytes);
    }
    if (blank && !m_PBankpage[0]) {
        UC* page = m_PBankpage.Get(0, m.m_page_sz_bytes, lines.blankAlloc ? lines.blankAlloc : US(__LINE__),
                                   "No enough space for malloc m_PBankpage.");
        const std::vector<u8> zeros(Sectors(m) * kSector, 0x00);
        BuildPage(m, zeros.data(), page);
    }
}

void RbaTable::SelectProgram(BadBlockMgr& m, UL offFrom, UL offTo, std::initializer_list<UL> on) const {
    FlashProgAPI* api = m.m_flashapi_p;
    for (UL b = offFrom; b <= offTo && b < m.m_dev_blocks; ++b) api->BlockEnableSet(1, b, 0);
    api->BlockEnableCommit();
    for (UL b : on) api->BlockEnableSet(1, b, 1);
    api->BlockEnableCommit();
}

bool RbaTable::Listed(const BadBlockMgr& m, int s, UL block) const {
    const BB_LIST_ENTRY* l = m.m_BadBlkList_p[s].get();
    for (UL k = 0; k < m.m_BadBlkListed[s]; ++k)
        if (l[k].block == block) return true;
    return false;
}

int RbaTable::FailSocket(BadBlockMgr& m, int s, const char* msg) { return m.FailSocketf(s, "%s", msg) ? 0 : 1; }

int RbaTable::MapSocket(BadBlockMgr& m, int s) {
    BB_LIST_ENTRY* l = m.m_BadBlkList_p[s].get();
    const UL n = m.m_BadBlkListed[s];
    const int shown = int(BadBlockMgr::SocketNumChange(UL(s) + 1));
    int result = 0;
    char msg[96];
    BadBlkInfo& info = m_stBadBlkInfo[s];
    info.head = m_p.head;
    for (UL k = 0; k < n; ++k) l[k].replacement = 0;
    if (m_p.block0Fails)
        for (UL k = 0; k < n; ++k)
            if (l[k].block == 0) {
                std::snprintf(msg, sizeof msg, "0 block is bad block on DUT%d \n", shown);
                result |= FailSocket(m, s, msg);
                break;
            }

    UL cnt = 0;
    for (UL k = 0; k < n; ++k) cnt += l[k].block < m_p.countBelow;
    // Candidates from the top down; listed candidates are passed over and counted.
    UL j = m_p.firstCandidate;
    for (UL k = 0; k < n && j >= m_p.lowestCandidate; ++k) {
        if (l[k].block >= m_p.replaceBelow) continue;  // gets no replacement
        while (j >= m_p.lowestCandidate && Listed(m, s, j)) {
            --j;
            ++cnt;
        }
        if (j < m_p.lowestCandidate) break;  // the pool is used up
        l[k].replacement = j--;
        cnt += m_p.countGiven;
    }
    info.dwBadBlkCnt = cnt;
    info.dwReDirectBlkIdx = j;
    for (UL k = 0; k < n; ++k)
        if (l[k].block < m_p.replaceBelow && !l[k].replacement) {
            std::snprintf(msg, sizeof msg, "Not enough blocks in RBA area for bad block %d on DUT%d \n",
                          int(l[k].block), shown);
            result |= FailSocket(m, s, msg);
            break;
        }

    UL* map = dwBlockMap[s];
    for (UL b = 0; b < m.m_dev_blocks; ++b) map[b] = b;
    for (UL k = 0; k < n; ++k)
        if (l[k].replacement && l[k].block < m.m_dev_blocks) map[l[k].block] = l[k].replacement;
    return result;
}

void RbaTable::Store(u8* at, UL v, bool bigEndian) const {
    if (m_p.wordBytes == 2) {
        bigEndian ? bo::store_be16(at, u16(v)) : bo::store_le16(at, u16(v));
    } else {
        bigEndian ? bo::store_be32(at, v) : bo::store_le32(at, v);
    }
}

void RbaTable::Generate(BadBlockMgr& m) {
    std::vector<u8> stream(Sectors(m) * kSector);
    const UL w = m_p.wordBytes;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::fill(stream.begin(), stream.end(), m_p.mainFill);
        const BadBlkInfo& info = m_stBadBlkInfo[s];
        u8* at = stream.data();
        const bool be = !m_p.littleEndian;
        Store(at, info.head, be || m_p.headBigEndian);
        Store(at + w, info.dwBadBlkCnt, be);
        at += 2 * w;
        if (w == 4) {
            Store(at, info.dwReDirectBlkIdx, be);
            at += w;
        }
        const BB_LIST_ENTRY* l = m.m_BadBlkList_p[s].get();
        UL entries = 0;
        for (UL k = 0; k < m.m_BadBlkListed[s] && entries < m_p.capacity; ++k) {
            if (l[k].block >= m_p.entriesBelow) continue;
            Store(at, l[k].block, be);
            Store(at + w, l[k].replacement, be);
            at += 2 * w;
            ++entries;
        }
        BuildPage(m, stream.data(), m_BMPBuf[s]);
    }
}

void RbaTable::BuildPage(const BadBlockMgr& m, const u8* stream, UC* page) const {
    const UL bytes = m.m_page_sz_bytes, main = m.m_mainarea_sz_bytes;
    if (m_p.sectors528) {
        std::memset(page, 0x00, bytes);
        for (UL i = 0; i < Sectors(m) && (i + 1) * kSector528 <= bytes; ++i) {
            std::memcpy(page + i * kSector528, stream + i * kSector, kSector);
            std::memset(page + i * kSector528 + kSector, 0xFF, kChunk);
        }
    } else {
        std::memcpy(page, stream, main);
        std::memset(page + main, 0xFF, bytes - main);
    }
    SetSpareAreaValues(m, page);
}

bool RbaTable::IsOwnPage(const BadBlockMgr& m, const UC* page) const {
    const UL bytes = m.m_page_sz_bytes;
    std::vector<u8> stream(Sectors(m) * kSector, m_p.mainFill), built(bytes);
    if (m_p.sectors528) {
        for (UL i = 0; i < Sectors(m) && (i + 1) * kSector528 <= bytes; ++i)
            std::memcpy(stream.data() + i * kSector, page + i * kSector528, kSector);
    } else {
        std::memcpy(stream.data(), page, std::min<UL>(m.m_mainarea_sz_bytes, UL(stream.size())));
    }
    u8 head[4];
    Store(head, m_p.head, !m_p.littleEndian || m_p.headBigEndian);
    if (std::memcmp(stream.data(), head, m_p.wordBytes) != 0) return false;
    BuildPage(m, stream.data(), built.data());
    return std::memcmp(built.data(), page, bytes) == 0;
}

void RbaTable::SetSpareAreaValues(const BadBlockMgr& m, UC* page) const {
    const UL bytes = m.m_page_sz_bytes, main = m.m_mainarea_sz_bytes;
    UC* spare = page + main;
    switch (m_p.code) {
        case Code::Bch14:
        case Code::Bch13:
            for (UL i = 0; i < Sectors(m) && main + (i + 1) * kChunk <= bytes; ++i) {
                u8 msg[kBchMessage];
                std::memset(msg, 0x00, kSector);
                std::memcpy(msg, page + i * kSector, std::min(kSector, main - i * kSector));
                std::memcpy(msg + kSector, spare + i * kChunk, kBchMessage - kSector);
                u8* parity = spare + i * kChunk + kBchParityAt;
                if (m_p.code == Code::Bch14) BRCM_bch(msg, parity, 14, 4224, 4168, 4, int(kBchMessage), 7);
                else BcmReservedBch4::CalculateECC(msg, parity);
            }
            break;
        case Code::ReedSolomon:
            for (UL i = 0; i < Sectors(m) && (i + 1) * kSector528 <= bytes; ++i) {
                UC* d = page + i * kSector528;
                RbaQtx14Rs::Calculate_ECC(d, d + kSector);
            }
            break;
        case Code::Hamming: {
            const GeneratedPages::EccField first{0, kSector, 6, 3};  // the table lies in the first sector
            GeneratedPages::PlaceEcc(page, main, bytes - main, {&first, 1}, [](const UC* d, UL, UC* ecc, UL) {
                EccGen3(d, true);
                std::memcpy(ecc, ecc_gen, 3);
            });
            break;
        }
    }
}

void RbaTable::PageDataGet(BadBlockMgr& m, UL block, UL page, BadBlockMgr::DATA_MODE_E& mode, UC** buf,
                           ImagePageInfo& impi) const {
    mode = BadBlockMgr::DATA_MODE_GANG;
    m.BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    if (block != m_BBTBlock && block != m_BBTDupBlock) return;
    if (page == 0) m_BMPBuf.HandOut(mode, buf, true);
    else if (m_PBankpage[0]) m_PBankpage.HandOut(mode, buf, false);
}

void RbaTable::Translate(UL block, UL* phys, UL devBlocks) const {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        phys[s] = dwBlockMap[s] && block < devBlocks ? dwBlockMap[s][block] : ~UL(0);
}

void RbaTable::Release(FlashProgAPI* api) {
    for (auto& map : dwBlockMap) {
        if (map) api->MemFree(map);
        map = nullptr;
    }
    m_BMPBuf.Release();
    m_PBankpage.Release();
}

}  // namespace rba
