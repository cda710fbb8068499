#include "BBMgr_Falcrest_NAND.h"

#include <algorithm>
#include <cstring>

#include "LM_Phapi.h"
#include "ParityCodes.h"
#include "TableBlocks.h"
#include "byteorder.h"
#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Falcrest_NAND";

const char* const BBMgr_Falcrest_NAND::BBM1_MARKER = "m1Bb";
const char* const BBMgr_Falcrest_NAND::BBM0_MARKER = "bB0m";
const char* const BBMgr_Falcrest_NAND::BBT1_MARKER = "t1Bb";
const char* const BBMgr_Falcrest_NAND::BBT0_MARKER = "bB0t";
const char* const BBMgr_Falcrest_NAND::NFI_MARKER = "fN0i";

BBMgr_Falcrest_NAND::BBMgr_Falcrest_NAND(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS),
      m_BbtPages(0),
      m_MarkerLen(US(std::strlen(BBM1_MARKER))),
      m_LastBodyBlk(devBlocks - maxBadBlks - 1),
      m_marks(*this, kFile, 0) {}

BadBlockMgr* BBMgr_Falcrest_NAND::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Falcrest_NAND>(p); }

UL BBMgr_Falcrest_NAND::BbmPages() const {
    const UL B = m_mainarea_sz_bytes;
    UL n = (2 * m_dev_blocks) / B;
    if (m_mainarea_sz_words > 512 && n < 1024) ++n;
    // At least the pages the entries take (2048-byte and smaller main areas).
    const UL need = (2 * m_dev_blocks + B - 1) / B;
    return n < need ? need : n;
}

void BBMgr_Falcrest_NAND::Initialize() {
    BadBlockMgr::Initialize();
    const UL B = m_mainarea_sz_bytes, P = m_page_sz_bytes;
    // The spare area must hold the code bytes from offset 40 before the marker
    // (on 16-bit parts the chunks go in pairs).
    const UL chunks = B / 512;
    if (chunks > 0 && (kEccAt + 3 * chunks + m_MarkerLen > m_spare_sz_bytes || (m_bytes_per_word == 2 && chunks % 2))) {
        Raise(553, __LINE__, kFile, "The table pages' ECC and marker do not fit this spare area.");
        return;
    }
    if (m_spare_sz_bytes < 2u + m_MarkerLen) {
        Raise(553, __LINE__, kFile, "The table pages' marker does not fit this spare area.");
        return;
    }
    m_BbtPages = (m_dev_blocks + 4 * B - 1) / (4 * B);
    m_BlankPage_p.assign(P, 0xFF);
    for (SktTables& t : m_SktTables) {
        t.bbm_p.assign(std::size_t(BbmPages()) * P, 0xFF);
        t.bbt_p.assign(std::size_t(m_BbtPages) * P, 0xFF);
    }
    if (m_img_blocks > m_dev_blocks) {
        Raise(553, __LINE__, kFile, "Image blks exceed device blks");
        return;
    }
    if (!m_marks.m_SpecialBBMark_p) {
        m_marks.NewMarkDesc(kMarkEntries);
        m_marks.PlaceStandardMarks();
    }
}

UL BBMgr_Falcrest_NAND::NumBlocksProgGet() {
    const UL room = m_dev_blocks - m_BlkBadMax;
    return m_img_blocks < room ? m_img_blocks : room;
}

UL BBMgr_Falcrest_NAND::NumBlocksReadGet() { return NumBlocksProgGet(); }

UL BBMgr_Falcrest_NAND::Translate(int s, UL block) const {
    if (IsTailBlock(block)) return block;
    if (IsTableBlock(block)) {
        const UL k = UL(s64(block) - (TableEnd() - s64(kTableCopies)));
        const BadBlockMgr& self = *this;
        return tableblocks::NthGoodFromTop(self, s, k, UL(m_dev_blocks - 1), UL(0));
    }
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    for (UL i = 0; list && i < m_BadBlkListed[s]; ++i)
        if (list[i].block == block && HasReplacement(block)) return list[i].replacement;
    return block;
}

void BBMgr_Falcrest_NAND::BlockNumTranslate(UL block, UL* phys) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = Translate(s, block);
}

int BBMgr_Falcrest_NAND::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r == 0) {
        const s64 T = TableEnd();
        if (HasTables())
            for (s64 b = T - s64(kTableCopies); b < T; ++b) m_flashapi_p->BlockEnableSet(1, UL(b), 1);
        for (UL b = m_dev_blocks - m_BlkBadMax; b < m_dev_blocks; ++b) {
            m_flashapi_p->BlockEnableSet(0, b, 1);
            m_flashapi_p->BlockEnableSet(1, b, 0);
        }
        MapTableGenerate();
    }
    m_flashapi_p->BlockEnableCommit();
    if (r != 0) return r;

    // A selected block that keeps its own number (or an image block that lands
    // in the reserve) must not land on a bad block, a table block or a
    // replacement another block takes: such a socket leaves the job.
    auto phys = [this](int s, UL l) { return Translate(s, l); };
    const UL t = HasTables() ? UL(TableEnd()) : 0;
    const u16 failed = HasTables() ? tableblocks::GuardTableBlocks(*this, NumBlocksProgGet(), phys,
                                                                   {t - 5, t - 4, t - 3, t - 2, t - 1})
                                   : tableblocks::GuardTableBlocks(*this, NumBlocksProgGet(), phys, {});
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s)) || (failed & (1u << s))) continue;
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        const UL listed = list ? m_BadBlkListed[s] : 0;
        for (UL b = 0; b < NumBlocksProgGet(); ++b) {
            if (IsTableBlock(b) || !m_flashapi_p->BlockEnableGet(1, b)) continue;
            const UL q = Translate(s, b);
            const bool taken = std::any_of(list, list + listed, [&](const BB_LIST_ENTRY& e) {
                return e.block != b && HasReplacement(e.block) && e.replacement == q;
            });
            if (!taken) continue;
            FailSocketf(s, "Block %u lands on the reserve block %u on DUT%d\n", unsigned(b), unsigned(q),
                        int(SocketNumChange(UL(s) + 1)));
            break;
        }
    }
    return 0;
}

void BBMgr_Falcrest_NAND::MapTableGenerate() {
    if (m_dev_blocks > 8192) {
        Raise(553, __LINE__, kFile, "BBM table is larger than one block");
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        SktTables& t = m_SktTables[s];
        std::fill(t.bbm_p.begin(), t.bbm_p.end(), 0xFF);
        std::fill(t.bbt_p.begin(), t.bbt_p.end(), 0xFF);
        BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        for (UL n = 0; list && n < m_BadBlkListed[s]; ++n) {
            const UL b = list[n].block;
            UPDATE_BBT(b, t.bbt_p.data());
            if (!HasReplacement(b)) continue;
            const UL r = FindReplacement(b, n, s);
            list[n].replacement = r;
            UPDATE_BBM(b, t.bbm_p.data(), r);
        }
    }
}

UL BBMgr_Falcrest_NAND::FindReplacement(UL /*block*/, UL index, int socket) {
    const BadBlockMgr& self = *this;
    return tableblocks::NthNotListed(self, socket, index, ReserveStart(), tableblocks::Toward::Up,
                                     UL(m_dev_blocks - 1));
}

void BBMgr_Falcrest_NAND::UPDATE_BBT(UL block, UC* bbt) {
    const UL B = m_mainarea_sz_bytes, P = m_page_sz_bytes;
    const UL page = block / (4 * B);
    if (page >= m_BbtPages) {
        Raise(553, __LINE__, kFile, "Bad BBT table");
        return;
    }
    UC* main = bbt + std::size_t(page) * P;
    if (m_bytes_per_word == 2) {
        const UL at = 2 * ((block / 8) % (B / 2));
        const u16 w = u16(bo::load_be16(main + at) & ~(3u << (2 * (block % 8))));
        bo::store_be16(main + at, w);
        return;
    }
    main[(block / 4) % B] &= UC(~(3u << (2 * (block % 4))));
}

void BBMgr_Falcrest_NAND::UPDATE_BBM(UL block, UC* bbm, UL replacement) {
    const UL B = m_mainarea_sz_bytes;
    UC* entry = bbm + std::size_t(block / (B / 2)) * m_page_sz_bytes + (2 * block) % B;
    const u16 v = u16(replacement - ReserveStart());
    if (m_bytes_per_word == 2) bo::store_be16(entry, v);
    else bo::store_le16(entry, v);
}

void BBMgr_Falcrest_NAND::InsertTableMarker(UL block, UC* page) {
    const s64 k = s64(block) - (TableEnd() - s64(kTableCopies));
    const char* const markers[kTableCopies] = {NFI_MARKER, BBT0_MARKER, BBT1_MARKER, BBM0_MARKER, BBM1_MARKER};
    if (k < 0 || k >= s64(kTableCopies)) return;
    page[m_mainarea_sz_bytes + 1] = 0x00;
    std::memcpy(page + m_page_sz_bytes - m_MarkerLen, markers[k], m_MarkerLen);
}

void BBMgr_Falcrest_NAND::ECC_Hamming_3BYTE(const UC* data, UC* ecc, UC width) const {
    falcrest::ECC_Hamming_3BYTE(data, ecc, width);
}

void BBMgr_Falcrest_NAND::PlaceTableEcc(UC* page) const {
    const UL B = m_mainarea_sz_bytes;
    UC* spare = page + B;
    const UL chunks = B / 512;
    if (m_bytes_per_word != 2) {
        for (UL j = 0; j < chunks; ++j) ECC_Hamming_3BYTE(page + 512 * j, spare + kEccAt + 3 * j, 1);
        return;
    }
    // Pairs of chunks: the spare words, each read low byte first, give a0 a1 a2 b0 b1 b2.
    for (UL i = 0; 2 * i + 1 < chunks; ++i) {
        UC a[3], b[3];
        ECC_Hamming_3BYTE(page + 512 * (2 * i), a, 2);
        ECC_Hamming_3BYTE(page + 512 * (2 * i + 1), b, 2);
        const UC order[6] = {a[1], a[0], b[0], a[2], b[2], b[1]};
        std::memcpy(spare + kEccAt + 6 * i, order, 6);
    }
}

void BBMgr_Falcrest_NAND::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (!IsTableBlock(block)) {
        BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
        return;
    }
    const s64 k = s64(block) - (TableEnd() - s64(kTableCopies));
    const bool isBbm = k >= 3;
    const UL count = isBbm ? BbmPages() : m_BbtPages;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (page >= count) {
            buf[s] = m_BlankPage_p.data();
            continue;
        }
        std::vector<UC>& table = isBbm ? m_SktTables[s].bbm_p : m_SktTables[s].bbt_p;
        UC* p = table.data() + std::size_t(page) * m_page_sz_bytes;
        PlaceTableEcc(p);
        if (page == 0) InsertTableMarker(block, p);
        buf[s] = p;
    }
    mode = DATA_MODE_PER_SOCKET;
}

BBMgr_Falcrest_NAND::~BBMgr_Falcrest_NAND() {
    m_BlankPage_p.clear();
    for (SktTables& t : m_SktTables) t.bbt_p.clear(), t.bbm_p.clear();
}

BBM_REGISTER_SCHEME("Falcrest NAND", 0xAE, "..\\BBMgr_Falcrest_NAND", &BBMgr_Falcrest_NAND::Construct)
