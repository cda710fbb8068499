// "MP BBT with 12BitECC": one fixed product layout on 8-bit 2048 + 128-byte
// parts of at most 4096 blocks. The top 5 % of the part is a replacement pool;
// the image up to the end of partition record 2 is skipped over bad blocks with
// logical pairs 7/8 .. 13/14 on adjacent good blocks; record 3's blocks stay in
// place and each bad one is replaced from the pool. Page 0 of logical blocks 1
// and 2 holds the replacement table in four 538-byte BCH-12 chunks. At the
// next power-up the page check reads the factory mark (spare byte 0) of pages
// 0 and 1 of every block, and the table's marker in page 0 of blocks 1 and 2.
#pragma once
#include <array>
#include <memory>
#include <vector>

#include "BBMgr_Skip.h"

class BBMgr_MP_BBT_with_12BitECC : public BBMgr_Skip {
public:
    // Partition record: End is exclusive.
    struct PartRecord {
        UL start, end, length, attribute;
    };
    static constexpr std::size_t kChunkBytes = 538;
    static constexpr std::size_t kChunkData = 512;
    static constexpr std::size_t kChunkCoded = 518;  // data and the six bytes after it
    static constexpr std::size_t kParityBytes = 20;
    static constexpr std::size_t kTableBytes = 2048;
    static constexpr UL kSkipRecord = 2, kReplaceRecord = 3;

    BBMgr_MP_BBT_with_12BitECC(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int BB_QueryStyle() override { return BBMARK_PAGECHECK; }                                        // 29
    int BB_InitialHandleBBMark() override;                                                           // 30
    int BB_MarkQueryPage(int index, int block, int& page, US* data, US* mask) override;              // 31
    int BB_MarkAnalyzePageResult(int index, int block, US* result) override;                         // 32
    int BB_MarkGetNumPages(int /*block*/) override { return 2; }                                     // 33
    int BB_GetBadBlockInfo(UC* info) override;                                                       // 37
    ~BBMgr_MP_BBT_with_12BitECC() override;                                                          // 44

    // The table page of a socket's table bytes (2048): the chunks, the marker
    // and the chunk parities, into page (2176 bytes).
    static void LayTablePage(const UC* table, UC* page);

    std::unique_ptr<UC[]> m_BadBlockInfo_p;
    UL* m_dwBlockMap[MAX_SOCKET_NUM] = {};
    UC* m_bBBTPageBuff[MAX_SOCKET_NUM] = {};
    UL* m_BB_RP_Table[MAX_SOCKET_NUM] = {};
    std::unique_ptr<PartRecord[]> m_part_p;
    UL m_PartCount = 0;
    UL m_ReplaceCount = 0;
    UL m_DevBlocks = 0;
    UC m_bInfoValid = 1;

private:
    // Fails the sockets of `mask` (op 6); true when a socket is left.
    bool FailSockets(u16 mask);
    // Answers the sockets failing it.
    u16 MakeBRTable();
    u16 MapBlock();
    void GenBBTPage();
    const PartRecord& Rec(UL i) const { return m_part_p[i]; }
};
