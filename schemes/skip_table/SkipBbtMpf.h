// The partition skip schemes that keep a flash bad-block table ("Bbt0" main
// copy, "1tbB" mirror) in the two highest good blocks of every part: the
// partition settings and gap deselection of the partition engine, a skip map
// inside each partition, the table blocks as logical blocks device - 1 and
// device - 2, the table pages built in the host work space at every power-up
// and the table read back by the table-style scan. What the members of the
// family do differently is a field of skipbbt::Rule or one of the hooks.
#pragma once
#include <span>

#include "BBMgr_Skip.h"
#include "GeneratedPages.h"
#include "PartitionEngine.h"
#include "TableReadback.h"

namespace skipbbt {
struct Rule {
    const char* file;       // the registry's file text
    const char* dtorTrace;  // debug line of the destructor
    UL partitions = 16;
    bool commitOnce = false;         // one commit after the whole selection (else one per partition)
    bool bootRun = false;            // partition 0 needs six good blocks in a row
    const char* lastFour = nullptr;  // at most two bad blocks among the last four, with this line
    UL overflowAddress = 0;          // address of the "Not enough blocks" verdict
    bool coded = true;               // the table pages carry the BCH-18 sector code
};
constexpr const char* kBudget = "Not enough blocks in partition %d on DUT%d \n";
constexpr const char* kOnePage = "Current only support BBT 1 page,Device block is %d, page main area size is %d\n";
// The header page of a copy (MtdBbtPage::COPY_MAIN or COPY_MIRROR): signature,
// version, three zeros, 0x10 x 8, four blanks, the tool text from byte 20,
// zeros to byte 83, 0xFF after; `bytes` bytes, at least 84.
void PutHeaderPage(UC* page, UL bytes, int copy, const char* tool);
}  // namespace skipbbt

class SkipBbtMpf : public BBMgr_Skip {
public:
    SkipBbtMpf(BBM_CTOR_PARAMS, const skipbbt::Rule& rule);

    void Initialize() override;                                                               // 1
    void BlockNumTranslate(UL block, UL* phys) override { m_engine.Translate(block, phys); }  // 2
    using BBMgr_Skip::BlockNumTranslate;
    UL NumBlocksProgGet() override { return m_dev_blocks; }                                 // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                           // 4
    void NewDevicesNotify() override;                                                       // 11
    int BadBlocksReadNotify() override;                                                     // 12
    int BB_QueryStyle() override { return BBMARK_TABLE; }                                   // 29
    int BB_InitialHandleBBMark() override;                                                  // 30
    int BB_GetBadBlockInfo(UC* info) override { return m_readback.GetBadBlockInfo(info); }  // 37
    ~SkipBbtMpf() override;

    bool IsPartitionUsed(UL p) const { return m_engine.IsPartitionUsed(p); }
    // The table images of socket s in the work space: main and mirror blocks.
    UC* MainImage(int s) const { return m_WorkSpace + 2 * u64(s) * m_BlockBytes; }
    UC* MirrorImage(int s) const { return MainImage(s) + m_BlockBytes; }
    // Page `page` of the main (block device - 1) or mirror image to every
    // socket where the table block has a physical block (mode 1).
    void HandOutTableImages(UL block, UL page, DATA_MODE_E& mode, UC** buf) const;
    // The socket's bit map (11 good, 00 bad) in bytes 0 .. device / 4 - 1 of `page`.
    void PutMap(int s, UC* page) const;
    // Marks the blocks of socket s's table read back: entries j below the
    // device's blocks / 4 (and the page), not 0xFF, every pair of the low byte
    // reading 00.
    void DecodeMap(int s, const US* words);

    UL m_MainBytes, m_SpareBytes, m_PageBytes, m_BlockBytes;
    UC m_MainSigFound[MAX_SOCKET_NUM], m_MirrorSigFound[MAX_SOCKET_NUM];
    char m_MsgBuf[160];
    PartitionEngine m_engine;
    GeneratedPages m_copies;  // the read-back copies
    TableReadback m_readback;
    UC* m_WorkSpace;
    u64 m_WorkSpaceUsed;  // bytes the images take (the fills stop there)

protected:
    // Bytes of the work space the member needs (8 blocks here).
    virtual u64 WorkSpaceNeed() const;
    // Right after the base Initialize (nothing here).
    virtual void AfterBaseInitialize() {}
    // Settings after the partitions (none here).
    virtual void MoreSettings() {}
    // After the table blocks are selected, before the commit.
    virtual void AfterTableSelect() {}
    // The maps after the partitions and the table blocks (none here).
    virtual void MoreMaps() {}
    // The table images of every socket, once the maps are complete.
    virtual void BuildImages();
    // Fills the used work space with 0xFF.
    virtual void ClearWorkSpace();
    // The table blocks of socket s, as mapped.
    UL MainBlock(int s) const { return Map(s, m_dev_blocks - 1); }
    UL MirrorBlock(int s) const { return Map(s, m_dev_blocks - 2); }
    UL Map(int s, UL b) const {
        return m_engine.m_dwBlockMap[s] ? m_engine.m_dwBlockMap[s][b] : PartitionEngine::kAllOnes;
    }
    bool Listed(int s, UL b) const { return m_engine.Listed(s, b); }
    // fn (s, words) for every active socket without a table yet whose page
    // the scan read; answers 1 when a socket is active, else 0.
    template <class Fn>
    int EachSocketToRead(US** data, Fn&& fn) {
        const u16 active = Active();
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            if ((active & (1u << s)) && !m_readback.FoundOn(s) && data && data[s]) fn(s, data[s]);
        return active ? 1 : 0;
    }
    // True when entries 0 to 3 of `w` are the four signature bytes (whole
    // entries, or their low bytes with `lowByte`).
    static bool EntriesAre(const US* w, const UC* sig, bool lowByte = false) {
        for (int i = 0; i < 4; ++i)
            if ((lowByte ? US(w[i] & 0xFF) : w[i]) != sig[i]) return false;
        return true;
    }
    // The trace of a bad block found at read-back (pair k of entry j).
    virtual void TraceBad(int s, UL j, UL k, US word);
    // Selected blocks that count as image blocks for the guard.
    virtual bool ImageBlock(UL b) const;
    u16 Active() const;

    skipbbt::Rule m_rule;
};
