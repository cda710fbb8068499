// "Generic MPF NFC IMX25 BBT": the QMP table frame for the i.MX25 NAND
// controller. The last used partition is always the table partition; the four
// top logical blocks go, together and top down, onto the socket's highest good
// blocks; page 0 of the two top logical blocks carries the socket's "Bbt0" /
// "1tbB" table page in 528-byte NFC sectors (table byte i at i + 16 x (i / 512)),
// sector 0 and, for more than 2048 blocks, sector 1 with the controller's
// Reed-Solomon code; their other pages are written erased. Main tables are read
// back at power-up. Traces go to the debug channel.
#pragma once
#include "QmpTableFrame.h"
#include "Rs9Ecc519.h"

class BBMgr_GMPF_NFC_IMX25_BBT : public QmpTableFrame {
public:
    static constexpr UL kMaxBlocks = 4096;  // table bytes 0 .. 1023: sectors 0 and 1
    static constexpr UL kSector = 528, kSignatureAt = 512, kEccAt = 519, kEccBytes = 9;
    // The code of sector 0 of a table page that lists no bad block, by copy.
    static constexpr const UC (&kMainEcc)[kEccBytes] = Rs9Ecc519::kBbt0Check;
    static constexpr const UC (&kMirrorEcc)[kEccBytes] = Rs9Ecc519::k1tbBCheck;

    explicit BBMgr_GMPF_NFC_IMX25_BBT(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const soc::Rule& TableRule();

    void Initialize() override;                                                                      // 1
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int GetPreProgBlock(UL index, UL* phys) override;                                                // 24

    // Socket s's table page (`copy` main or mirror) for `block` into buf:
    // descriptor and expected code, the self-check, the entries, the x16 swap,
    // then the codes. False when the self-check failed (552 raised).
    bool BuildSocketPage(int s, int copy, UL block, UC* buf);

    // The sector code routine (offset: the sector's first byte).
    void (*m_SectorCode)(unsigned char* page, unsigned char* ecc, int offset);

protected:
    int AnalyzeTablePage(int index, US** data) override;

private:
    // The four top logical blocks on socket s's highest good blocks.
    void MapTableBlocks(int s, UL p, UL* map);
    UL TableBytes() const { return (m_dev_blocks + 3) / 4; }
};
