#include "BBMgr_Skip_Kelmo.h"

#include <cstdio>
#include <cstring>

#include "BrcmBch.h"
#include "byteorder.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"QMP Partition %d End", "QMP Partition %d Length",
                                                  "QMP Partition %d Start"};

static const char* const kFile = "..\\BBMgr_Skip_Kelmo";
static constexpr UL kNone = ~UL(0);
static constexpr UL kHeadBufBytes = 1812;
static constexpr UL kPageSlack = 100;
static const char* const kNames[BBMgr_Skip_Kelmo::kEntries] = {"boot1", "boot2", "ctrl",  "nvdata", "k0",
                                                               "k1",    "root0", "root1", "KelmoFS"};

BBMgr_Skip_Kelmo::BBMgr_Skip_Kelmo(BBM_CTOR_PARAMS)
    : BBMgr_Skip(BBM_CTOR_ARGS), m_pages(*this, kFile), m_headBuf(nullptr), m_blocksize(0), m_PartGapBlks{} {
    for (int n = 0; n < kParts; ++n) {
        m_PartStart[n] = m_PartEnd[n] = kNone;
        m_PartLength[n] = 0;
    }
}

BadBlockMgr* BBMgr_Skip_Kelmo::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_Kelmo>(p); }

// Deselects the gap blocks counted down from `below`.
void BBMgr_Skip_Kelmo::Deselect(UL gap, UL below) {
    for (UL j = 1; j <= gap && j <= below; ++j) m_flashapi_p->BlockEnableSet(1, below - j, 0);
}

// The blocks between `from` and `to`; a negative distance is no gap.
static UL GapBetween(UL from, UL to) { return to > from ? to - from : 0; }

void BBMgr_Skip_Kelmo::Initialize() {
    BBMgr_Skip::Initialize();
    char name[64];
    for (int n = 0; n < kParts; ++n) {
        u32 v;
        std::snprintf(name, sizeof name, "QMP Partition %d Start", n + 1);
        m_PartStart[n] = m_flashapi_p->SFValueGet(name, &v) ? v : kNone;
        std::snprintf(name, sizeof name, "QMP Partition %d End", n + 1);
        m_PartEnd[n] = m_flashapi_p->SFValueGet(name, &v) ? v : kNone;
        std::snprintf(name, sizeof name, "QMP Partition %d Length", n + 1);
        m_PartLength[n] = m_flashapi_p->SFValueGet(name, &v) ? v : 0;
    }
    if (!InsideThePart()) return;

    for (int n = kParts - 1; n >= 0; --n) {
        UL gap = 0;
        UL below = m_PartStart[n];
        if (m_PartStart[n] == kNone) {
            below = m_dev_blocks;  // the tail after the slot before
            if (n > 0 && m_PartStart[n - 1] != kNone)
                gap = GapBetween(m_PartStart[n - 1] + m_PartLength[n - 1], m_dev_blocks);
        } else if (n > 0) {
            if (n == kParts - 1) Deselect(GapBetween(m_PartStart[n] + m_PartLength[n], m_dev_blocks), m_dev_blocks);
            gap = GapBetween(m_PartStart[n - 1] + m_PartLength[n - 1], m_PartStart[n]);
        } else {
            gap = m_PartStart[0];
        }
        m_PartGapBlks[n] = gap;
        Deselect(gap, below);
        m_flashapi_p->BlockEnableCommit();
    }

    m_blocksize = m_pages_per_blk * m_mainarea_sz_bytes;
    dbgprintf("m_blocksize = 0x%X\n", unsigned(m_blocksize));
    m_flashapi_p->BlockEnableSet(1, 0, 1);
    m_flashapi_p->BlockEnableCommit();

    for (int j = 0; j < kParts - 1 && m_PartStart[j] != kNone; ++j) {
        if (m_PartStart[j + 1] != kNone && m_PartStart[j + 1] != m_PartEnd[j] + 1) {
            char line[160];
            m_flashapi_p->EvtLogPost("BBMgr_Skip_Kelmo::Initialize===> Partition table check failed!");
            std::snprintf(line, sizeof line, "Partition %d start %d not contiguous with Parition %d end %d\n", j + 1,
                          int(m_PartStart[j + 1]), j, int(m_PartEnd[j]));
            m_flashapi_p->EvtLogPost(line);
            Raise(40, __LINE__, kFile, nullptr);
            return;
        }
    }

    if (!m_headBuf) {
        m_headBuf = static_cast<UC*>(m_flashapi_p->MemAlloc(kHeadBufBytes));
        if (!m_headBuf) {
            Raise(553, __LINE__, kFile, "Not Enough Available Memory.");
            return;
        }
        std::memset(m_headBuf, 0, kHeadBytes * MAX_SOCKET_NUM);
    }
    m_pages.Allocate(MAX_SOCKET_NUM, m_page_sz_bytes + kPageSlack, __LINE__, "Not Enough Available Memory.");
}

// A used partition lies inside the part: its Start, its End (when given, not
// before its Start) and its image area. Checked before any block is deselected, so that no gap walk
// runs over numbers beyond the device.
bool BBMgr_Skip_Kelmo::InsideThePart() {
    char msg[160];
    for (int n = 0; n < kParts; ++n) {
        const UL start = m_PartStart[n], end = m_PartEnd[n], length = m_PartLength[n];
        if (start == kNone) continue;
        if (start >= m_dev_blocks)
            std::snprintf(msg, sizeof msg, "Partition %d start %u lies outside the device (%u blocks).", n,
                          unsigned(start), unsigned(m_dev_blocks));
        else if (end != kNone && end >= m_dev_blocks)
            std::snprintf(msg, sizeof msg, "Partition %d end %u lies outside the device (%u blocks).", n, unsigned(end),
                          unsigned(m_dev_blocks));
        else if (end != kNone && end < start)
            std::snprintf(msg, sizeof msg, "Partition %d end %u lies before its start %u.", n, unsigned(end),
                          unsigned(start));
        else if (u64(start) + length > m_dev_blocks)
            std::snprintf(msg, sizeof msg, "Partition %d length %u reaches beyond the device (%u blocks).", n,
                          unsigned(length), unsigned(m_dev_blocks));
        else continue;
        Raise(553, __LINE__, kFile, msg);
        return false;
    }
    return true;
}

UL BBMgr_Skip_Kelmo::NumBlocksProgGet() { return SkipBlocksProg(); }
UL BBMgr_Skip_Kelmo::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_Skip_Kelmo::BadBlocksReadNotify() {
    const int r = BBMgr_Skip::BadBlocksReadNotify();
    if (r != 0) return r;
    GenerateHead();
    return 0;
}

void BBMgr_Skip_Kelmo::GenerateHead() {
    if (!m_headBuf) return;
    UL start[MAX_SOCKET_NUM] = {};
    // No partition at all: the entries start at 0 and span nothing.
    if (m_PartStart[0] != kNone) BlockNumTranslate(m_PartStart[0], start);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* h = m_headBuf + s * kHeadBytes;
        std::memset(h, 0, kHeadBytes);
        bo::store_le32(h, kMagic);
        bo::store_le32(h + 4, kEntries);
        UL offset = start[s] * m_blocksize;
        for (int j = 0; j < kEntries; ++j) {
            UC* e = h + 8 + 28 * j;
            if (j > 0) offset = bo::load_le32(e - 28) + bo::load_le32(e - 28 + 8);
            UL span = 0;
            // An unused partition spans nothing; its all-ones End is not translated.
            // The End is this socket's own: a socket whose bad blocks push it
            // past the device spans to the device's end, and fails no socket.
            if (m_PartStart[j] != kNone && m_PartEnd[j] != kNone) {
                UL end = SkipTranslateSocket(s, m_PartEnd[j], 0);
                if (end >= m_dev_blocks) end = m_dev_blocks - 1;
                span = (end - offset / m_blocksize + 1) * m_blocksize;
            }
            bo::store_le32(e, offset);
            bo::store_le32(e + 4, m_PartLength[j] * m_blocksize);
            bo::store_le32(e + 8, span);
            std::memcpy(e + 12, kNames[j], std::strlen(kNames[j]));
        }
    }
}

void BBMgr_Skip_Kelmo::BuildPage(int s) {
    UC* p = m_pages.Erased(s, m_page_sz_bytes);
    std::memcpy(p, m_headBuf + s * kHeadBytes, m_page_sz_bytes < kHeadBytes ? m_page_sz_bytes : kHeadBytes);
    UC* spare = p + m_mainarea_sz_bytes;
    spare[1] = 0x85;
    spare[2] = 0x19;
    // BCH-8 over each quarter's first 512 bytes, 13 bytes from 3 in each quarter of the spare area.
    GeneratedPages::EccField fields[4];
    for (UL q = 0; q < 4; ++q) fields[q] = {q * (m_mainarea_sz_bytes / 4), 512, 3 + q * (m_spare_sz_bytes / 4), 13};
    GeneratedPages::PlaceEcc(p, m_mainarea_sz_bytes, m_spare_sz_bytes, fields,
                             [](const UC* data, UL n, UC* ecc, UL eccBytes) {
                                 bch_ecc(data, int(n), ecc, int(eccBytes), 8);
                             });
}

void BBMgr_Skip_Kelmo::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BBMgr_Skip::PageDataGet(block, page, mode, buf, impi);
    if (block != 0 || page != 0 || !m_headBuf) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (m_pages[s]) BuildPage(s);
    m_pages.HandOut(mode, buf, true);
}

int BBMgr_Skip_Kelmo::bch_ecc(const UC* data, int dataLen, UC* ecc, int eccBytes, int t) {
    if (t != 4 && t != 8 && t != 12) return -1;
    const int k = 8 * eccBytes - 13 * t + 4096;
    if (k <= 0 || dataLen != k / 8) return -1;
    return BRCM_bch(data, ecc, 13, k + 13 * t, k, t, dataLen, eccBytes - dataLen + 512);
}

void BBMgr_Skip_Kelmo::SwapEndianBuff_4BYTE(UC* buf, UL len) { Swap4Byte(buf, len, nullptr); }

BBMgr_Skip_Kelmo::~BBMgr_Skip_Kelmo() {
    m_pages.Release();
    if (m_headBuf) m_flashapi_p->MemFree(m_headBuf);
    m_headBuf = nullptr;
    dbgprintf("BBMgr_Skip: dtor\n");
}

BBM_REGISTER_SCHEME("Skip Kelmo", 0x10B, "..\\BBMgr_Skip_Kelmo", &BBMgr_Skip_Kelmo::Construct)
