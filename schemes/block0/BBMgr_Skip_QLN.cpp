#include "BBMgr_Skip_QLN.h"

#include <cstdio>
#include <cstring>

#include "BchEncoder.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"QLN Partition %d Size", "QLN Partition %d Start"};

static const char* const kFile = "..\\BBMgr_Skip_QLN";
static constexpr UL kNone = ~UL(0);
// G14_12: x^14 + x^10 + x^6 + x + 1, t = 12, 168 parity bits.
static constexpr u32 kFieldPoly = 0x4443;
static constexpr int kT = 12;

BBMgr_Skip_QLN::BBMgr_Skip_QLN(BBM_CTOR_PARAMS)
    : BBMgr_Skip(BBM_CTOR_ARGS), m_page(*this, kFile), m_chunk(*this, kFile), m_Start{}, m_Size{}, m_Sn{} {}

BadBlockMgr* BBMgr_Skip_QLN::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_QLN>(p); }

void BBMgr_Skip_QLN::Initialize() {
    BBMgr_Skip::Initialize();
    char name[64];
    for (int i = 0; i < kRegions; ++i) {
        u32 v = 0;
        std::snprintf(name, sizeof name, "QLN Partition %d Start", i + 1);
        SFValueGetPrivate(name, &v, __LINE__, kFile);
        m_Start[i] = v;
        std::snprintf(name, sizeof name, "QLN Partition %d Size", i + 1);
        SFValueGetPrivate(name, &v, __LINE__, kFile);
        m_Size[i] = v;
    }
    const UL W = m_mainarea_sz_words, P = m_pages_per_blk, blk = W * P;
    for (int i = 0; i < kRegions; ++i) {
        SnUpdateinfo r;
        r.StartBlock = m_Start[i] / blk;
        r.StartPage = (m_Start[i] - r.StartBlock * blk) / W;
        r.EndBlock = r.StartBlock + m_Size[i] / blk;
        r.EndPage = r.StartPage + (m_Size[i] % blk) / W;
        while (r.EndPage >= P) {
            r.EndPage -= P;
            r.EndBlock += 1;
        }
        const SnUpdateinfo computed = r;
        if (m_Start[i] == kNone || m_Size[i] > W) r = {kNone, kNone, kNone, kNone};
        m_Sn[i] = r;
        dbgprintf("SnUpdateinfo[%d].StartBlock = %X\n", i, unsigned(r.StartBlock));
        dbgprintf("SnUpdateinfo[%d].EndBlock = %X\n", i, unsigned(r.EndBlock));
        dbgprintf("SnUpdateinfo[%d].StartPage = %X\n", i, unsigned(r.StartPage));
        dbgprintf("SnUpdateinfo[%d].EndPage = %X\n", i, unsigned(r.EndPage));
        if (m_Start[i] == kNone) continue;
        for (u64 b = computed.StartBlock; b <= computed.EndBlock; ++b) dbgprintf("PROGRAM_SECTOR_OP = %x\n", 1u);
    }
    m_flashapi_p->BlockEnableCommit();
    if (m_page.Get(0, m_page_sz_bytes, __LINE__, "Not Enough Available Memory."))
        m_chunk.Get(0, m_page_sz_bytes, __LINE__, "Not Enough Available Memory.");
}

UL BBMgr_Skip_QLN::NumBlocksProgGet() { return SkipBlocksProg(); }
UL BBMgr_Skip_QLN::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_Skip_QLN::InRegion(const SnUpdateinfo& r, UL block, UL page) const {
    if (r.StartBlock == kNone || block < r.StartBlock || block > r.EndBlock) return false;
    if (r.StartBlock == r.EndBlock) return r.StartPage <= page && page <= r.EndPage;
    if (block == r.StartBlock) return page >= r.StartPage;
    if (block == r.EndBlock) return page <= r.EndPage;
    return true;
}

void BBMgr_Skip_QLN::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BBMgr_Skip::PageDataGet(block, page, mode, buf, impi);
    mode = DATA_MODE_GANG;
    if (!m_page[0] || !m_chunk[0]) return;
    for (const auto& r : m_Sn) {
        if (!InRegion(r, block, page)) continue;
        const UC* src = buf[0];
        bool blank = true;
        for (UL i = 0; i < m_page_sz_bytes && blank; ++i) blank = src[i] == 0xFF;
        if (blank) {
            if (r.StartBlock == r.EndBlock)
                dbgprintf("SN Data is blank : block = %d, page = %d\n", int(block), int(page));
            break;
        }
        dbgprintf("update ECC : block = %d, page = %d\n", int(block), int(page));
        if (src != m_page[0]) m_page.CopyOf(0, src, m_page_sz_bytes);
        SetSpareAreaValues(m_page[0]);
        m_page.HandOut(mode, buf, false);
    }
}

void BBMgr_Skip_QLN::SetSpareAreaValues(UC* page) {
    const UL chunks = (m_mainarea_sz_bytes + kChunkData - 1) / kChunkData;
    for (UL c = 0; c < chunks; ++c) {
        UC* chunk = page + c * kChunkBytes;
        // A chunk that would reach past the page is left alone.
        if ((c + 1) * kChunkBytes > m_page_sz_bytes) break;
        std::memcpy(m_chunk[0], chunk, kChunkData);
        std::memset(chunk + kChunkData, 0xFF, kChunkBytes - kChunkData);
        iGenBch(m_chunk[0], chunk + kChunkData);
    }
}

void BBMgr_Skip_QLN::iGenBch(const UC* data, UC* field) {
    static const ecc::BchEncoder* const code = ecc::bchCode(14, kFieldPoly, kT);
    UC* msg = m_chunk[0];
    if (msg != data) std::memcpy(msg, data, kChunkData);
    std::memcpy(msg + kChunkData, field, kMsgBytes - kChunkData);
    UC area[kEccBytes + 2];
    std::memset(area, 0xFF, sizeof area);
    // The first data byte's bit 0 is the highest message coefficient; parity
    // byte j holds coefficients 167 - 8j (bit 0) to 160 - 8j (bit 7).
    code->encode(std::span<const u8>(msg, kMsgBytes), ecc::BitOrder::LsbFirst, std::span<u8>(area, kEccBytes),
                 ecc::ParityLayout{true, ecc::BitOrder::LsbFirst, false});
    std::memcpy(field + 9, area, sizeof area);
}

BBMgr_Skip_QLN::~BBMgr_Skip_QLN() {
    dbgprintf("BBMgr_Skip: dtor\n");
    m_page.Release();
    m_chunk.Release();
}

BBM_REGISTER_SCHEME("Skip QLN", 0x10D, "..\\BBMgr_Skip_QLN", &BBMgr_Skip_QLN::Construct)
