/*
 * Turns the table pages a scan delivers into one byte of bad-socket bits per block, and remembers
 * which sockets carried a table. Begin clears the previous results, Analyze copies, filters and
 * parses one page per active socket, and GetBadBlockInfo hands the collected array out. Allocate
 * has to come first: without the array, marks are dropped and GetBadBlockInfo answers 0.
 */
#include "TableReadback.h"

#include <cstring>

#include "LM_Phapi.h"

namespace {
u16 ActiveSockets() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    return LM_Phapi::ActiveDUTMaskGet();
}
}  // namespace

TableReadback::TableReadback(BadBlockMgr& scheme, const char* file, GeneratedPages& pages)
    : m_BadBlockInfo_p(nullptr),
      m_TableFoundIndex(-1),
      m_TableFoundBlock{},
      m_FoundMask(0),
      m_scheme(scheme),
      m_file(file),
      m_pages(pages) {}

TableReadback::~TableReadback() {
    if (m_BadBlockInfo_p && m_scheme.m_flashapi_p) m_scheme.m_flashapi_p->MemFree(m_BadBlockInfo_p);
    m_BadBlockInfo_p = nullptr;
}

void TableReadback::Allocate(US line, const char* message) {
    if (!m_pages.Allocate(MAX_SOCKET_NUM, m_scheme.m_page_sz_bytes, line, message)) return;
    // A repeated call keeps the existing array and its marks; only a new one is zeroed below.
    if (m_BadBlockInfo_p) return;
    m_BadBlockInfo_p = static_cast<UC*>(m_scheme.m_flashapi_p->MemAlloc(m_scheme.m_dev_blocks));
    if (!m_BadBlockInfo_p) {
        m_scheme.Raise(553, line, m_file, message);
        return;
    }
    std::memset(m_BadBlockInfo_p, 0, m_scheme.m_dev_blocks);
}

void TableReadback::Begin() {
    m_TableFoundIndex = -1;
    for (auto& b : m_TableFoundBlock) b = 0;
    m_FoundMask = 0;
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_scheme.m_dev_blocks);
}

UC* TableReadback::CopyOut(int s, const US* words, bool swap) {
    UC* dst = m_pages[s];
    if (!dst || !words) return nullptr;
    m_scheme.BBTable_FlexmemcpyWords(dst, words, 0, 0);
    if (swap) m_scheme.BBMgr_SwapEndian(dst, 0, nullptr, 0);
    return dst;
}

void TableReadback::Found(int s, UL block, int index) {
    m_TableFoundBlock[s] = block;
    // Bits add up over the scan: tables on sockets 0 and 2 give 0x5.
    m_FoundMask = u16(m_FoundMask | (1u << s));
    m_TableFoundIndex = index;
}

void TableReadback::MarkBad(int s, UL block) {
    // The sockets share the byte, hence the OR: a block bad on sockets 1 and 3 reads 0x0A. Block
    // numbers past the part are dropped, as they would write beyond the array.
    if (m_BadBlockInfo_p && block < m_scheme.m_dev_blocks) m_BadBlockInfo_p[block] |= UC(1u << s);
}

void TableReadback::Analyze(int index, US** data, UL block, const Rule& rule) {
    const u16 active = ActiveSockets();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s)) || !data) continue;
        const UC* page = CopyOut(s, data[s], rule.swap);
        if (!page) continue;
        const std::span<const UC> bytes(page, m_scheme.m_page_sz_bytes);
        if (rule.accept && !rule.accept(s, bytes)) continue;
        // The rule serves every socket and page, so the block goes into a copy of its reader.
        MtdBbtPage::Reader r = rule.reader;
        r.own = block;
        MtdBbtPage::Read(
            bytes, r, [&](UL b) { MarkBad(s, b); },
            [&](UL b) {
                if (rule.onOwn) rule.onOwn(s, b);
            });
        Found(s, block, index);
    }
}

int TableReadback::QueryTopPage(UL devBlocks, UL blocks, std::span<const UL> pages, int index, int& block, int& page) {
    // The last test keeps TopBlock from wrapping below block 0. With 1024 device blocks, 4
    // searched and 2 pages each, index 5 gives block 1021 and pages[1]; index 8 ends the search.
    if (pages.empty() || index < 0 || u64(index) >= u64(blocks) * pages.size() || UL(index) / pages.size() >= devBlocks)
        return 0;
    block = int(TopBlock(devBlocks, pages.size(), index));
    page = int(pages[size_t(index) % pages.size()]);
    return 1;
}

int TableReadback::GetBadBlockInfo(UC* info, const char* mixed) {
    if (!info || m_FoundMask == 0 || !m_BadBlockInfo_p) return 0;
    const u16 active = ActiveSockets();
    FlashProgAPI* api = m_scheme.m_flashapi_p;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s)) || FoundOn(s)) continue;
        m_scheme.Postf(mixed, unsigned(m_TableFoundIndex));
        api->SocketFailSet(AlgorithmTypes::READ, 1u << s, 0x4242, 1);
    }
    std::memcpy(info, m_BadBlockInfo_p, m_scheme.m_dev_blocks);
    return 1;
}
