// "Samsung PocketMory Filesystem": seven regions of one bank, repeated over one,
// two or four banks. Region 1 is mapped in place, logical S2 (the TOC) goes to
// the region's first good block, region 3 to good block pairs, regions 4 and 7
// keep their good blocks and replace the bad ones from region 6; region 5 holds
// four candidates for the VFL context. Every socket and bank gets a VFLCxt in
// page 0 of its context block and a status page in page 126 of the bank's first
// block (parts of 127 pages a block or more), both with the PocketMory BCH
// spare code. Image pages of all 0xFF are not programmed.
#pragma once
#include <memory>
#include <vector>

#include "BadBlockMgr.h"
#include "GeneratedPages.h"

class BBMgr_SAMSUNG_Pocketmory : public BadBlockMgr {
public:
    static constexpr int kRegions = 7;
    static constexpr int kMaxBanks = 4;
    static constexpr UL kCxtBytes = 2012;
    static constexpr UL kListEntries = 800;
    static constexpr UL kStatusPage = 126;
    // VFLCxt offsets.
    static constexpr UL kCxtBlockList = 4, kCxtPosition = 140, kCxtBadCount = 144, kCxtPlaneCount = 150,
                        kCxtBadList = 152, kCxtBitmap = 1752, kCxtStatus = 2008;

    BBMgr_SAMSUNG_Pocketmory(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_SAMSUNG_Pocketmory() override;                                                            // 44

    // Builds every socket's and bank's context.
    void MakeVFLCxtLs();
    // Builds every socket's map (after MakeVFLCxtLs); false when a failed
    // socket was the host's last.
    bool MapBlocks();
    // The spare area of a generated page from its main area; mark 1 for the
    // context page, 0 for the status page.
    void MakeSpareData(const UC* main, UC* spare, int mark) const;
    // 1 when `block` is not in socket s's bad-block list.
    int CheckInitialBad(UL block, int s) const;
    // The PocketMory BCH code of `length` bytes into 7 bytes.
    static void enc_reg(int length, const UC* data, UC* out);
    static void enc_mult(UC f, UC* out);

    UC* Cxt(int s, UL bank) const { return bank < kMaxBanks ? m_Cxt[bank][s] : nullptr; }
    UL* Map(int s) const { return reinterpret_cast<UL*>(m_Maps[s]); }

    // Members, in order.
    UL m_dwPad[kRegions];
    UC* m_pPageBuf[MAX_SOCKET_NUM];  // one page each (module heap)
    UC* m_pBlankPage;                // one page of 0xFF (module heap)
    UL m_dwStart[kRegions], m_dwEnd[kRegions], m_dwLength[kRegions], m_dwOption[kRegions];
    UL m_dwBankPhysStart[kMaxBanks], m_dwBankLogStart[kMaxBanks];
    UL m_dwTotBankNum;
    UL m_dwPlanes;  // the plane factor P
    // Listed entries of each socket's and bank's bad-block list.
    UL m_ListCount[MAX_SOCKET_NUM][kMaxBanks];

private:
    UL BankSpan() const { return m_dwEnd[6] + 1; }
    UL PhysSpan() const { return m_dev_blocks / m_dwTotBankNum; }
    // Checks the layout the maps and contexts can hold (553 otherwise).
    void CheckLayout();
    void SelectBlocks();
    // map[logical start + l] = physical start + p within bank b.
    void SetMap(int s, UL b, UL l, UL p);
    // Regions 4 and 7: good blocks in place, bad ones from region 6.
    void MapVfsRegion(int s, UL b, UL start, UL length);
    void BuildCxtPage(int s, UL bank);
    void BuildStatusPage(int s, UL bank);

    GeneratedPages m_Maps;  // m_dev_blocks u32 each (host memory)
    GeneratedPages m_Cxt[kMaxBanks] = {{*this, kFileText}, {*this, kFileText}, {*this, kFileText}, {*this, kFileText}};
    std::unique_ptr<UC[]> m_PageBufs[MAX_SOCKET_NUM];
    std::unique_ptr<UC[]> m_Blank;
    std::vector<bool> m_Bad[MAX_SOCKET_NUM];  // listed blocks, one flag per device block

public:
    static constexpr const char* kFileText = "..\\BBMgr_SAM_PocketMory";
};
