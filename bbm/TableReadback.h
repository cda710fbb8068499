// Reading a scheme's own tables back in the table-style scan: the pages the
// scan delivers are copied out by bus width, the sockets on which a table was
// found and the last page index that held one are kept, bad blocks collect in
// an information array (one byte per block, bit n = socket of mask bit n),
// and BB_GetBadBlockInfo's answer fails the sockets that carry no table when
// another one does.
#pragma once
#include <functional>
#include <span>

#include "GeneratedPages.h"
#include "MtdBbtPage.h"

class TableReadback {
public:
    // `pages`: the scheme's per-socket page buffers, which also take the copies.
    TableReadback(BadBlockMgr& scheme, const char* file, GeneratedPages& pages);
    // Returns the information array to the host.
    ~TableReadback();
    TableReadback(const TableReadback&) = delete;
    TableReadback& operator=(const TableReadback&) = delete;

    // The four page buffers and the information array, where not yet made; a
    // host without the memory raises 553 `message` at `line`.
    void Allocate(US line, const char* message = "Malloc is not successful.");
    // BB_InitialHandleBBMark: the array cleared, no table found on any socket.
    void Begin();

    // Socket s's page as the scan read it (one 16-bit entry per bus word)
    // into its page buffer as the page's bytes: the words by bus width, then,
    // with `swap`, BBMgr_SwapEndian in place (16-bit parts). nullptr when the
    // buffer is missing.
    UC* CopyOut(int s, const US* words, bool swap = true);
    void Found(int s, UL block, int index);
    bool FoundOn(int s) const { return (m_FoundMask >> s) & 1; }
    u16 FoundMask() const { return m_FoundMask; }
    void MarkBad(int s, UL block);

    // One table page of the scan, for every active socket: the copy, then,
    // when `accept` takes it, its entries (the page's own block to `onOwn`)
    // and the socket's found block and index. The scheme answers the index
    // range itself.
    struct Rule {
        MtdBbtPage::Reader reader;  // `own` is set to the block read
        std::function<bool(int s, std::span<const UC> page)> accept;
        std::function<void(int s, UL own)> onOwn;
        bool swap = true;
    };
    void Analyze(int index, US** data, UL block, const Rule& rule);

    // BB_TableQueryPage of a scheme whose tables lie in a socket's highest
    // good blocks: the last `blocks` blocks of the part from the top down,
    // `pages` of each block in turn. 0 past the search, else 1.
    static int QueryTopPage(UL devBlocks, UL blocks, std::span<const UL> pages, int index, int& block, int& page);
    // The block that page index reads.
    static UL TopBlock(UL devBlocks, std::size_t pagesPerBlock, int index) {
        return devBlocks - 1 - UL(index) / UL(pagesPerBlock);
    }

    // BB_GetBadBlockInfo: 0 when `info` is null or no socket had a table;
    // else every active socket without one gets `mixed` (with the last index)
    // and fails (operation 6, address 0x4242, flag 1), the array is copied to
    // `info` and the answer is 1.
    int GetBadBlockInfo(UC* info, const char* mixed = "Fresh and Reprogram devices are mixed %x");

    UC* m_BadBlockInfo_p;
    int m_TableFoundIndex;                 // -1: none
    UL m_TableFoundBlock[MAX_SOCKET_NUM];  // 0: none
    u16 m_FoundMask;

private:
    BadBlockMgr& m_scheme;
    const char* m_file;
    GeneratedPages& m_pages;
};
