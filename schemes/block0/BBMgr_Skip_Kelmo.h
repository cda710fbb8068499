// "Skip Kelmo": plain skipping, each partition's tail beyond its image left
// unprogrammed, and page 0 of block 0 replaced per socket by a partition
// header (offsets and spans on that socket's part) with BCH-8 parity in the
// spare area.
#pragma once
#include "BBMgr_Skip.h"
#include "GeneratedPages.h"

class BBMgr_Skip_Kelmo : public BBMgr_Skip {
public:
    static constexpr int kParts = 16;
    static constexpr int kEntries = 9;
    static constexpr UL kHeadBytes = 428;
    static constexpr UL kMagic = 0xB005F1AD;

    BBMgr_Skip_Kelmo(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;                                                                      // 1
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_Skip_Kelmo() override;                                                                    // 44

    // Builds the four socket headers from the translation.
    void GenerateHead();
    // BCH parity over GF(2^13) of dataLen bytes into eccBytes bytes, t = 4, 8
    // or 12 (this scheme uses 8 with 13 bytes); -1 and nothing written when
    // the lengths do not form the code or t has no generator.
    static int bch_ecc(const UC* data, int dataLen, UC* ecc, int eccBytes, int t);
    // Reverses every 4-byte group of len bytes (len a multiple of 4).
    static void SwapEndianBuff_4BYTE(UC* buf, UL len);

    UL m_PartStart[kParts];
    UL m_PartEnd[kParts];
    UL m_PartLength[kParts];
    GeneratedPages m_pages;  // per socket: the header page
    UC* m_headBuf;           // the four headers, kHeadBytes each
    UL m_blocksize;
    UL m_PartGapBlks[kParts];

private:
    // False, after 553, when a used partition's Start, End or image area lies
    // outside the part.
    bool InsideThePart();
    void Deselect(UL gap, UL below);
    void BuildPage(int s);
};
