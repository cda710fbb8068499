// "Generic MPF NFC BBT ECC" for the i.MX35 NAND controller: the QMP partition
// frame with "BBT Enabled" 0 writing, per socket, a "Bbt0" table on page 0 of
// the last block and its "1tbB" mirror on the block below, both on the table
// partition's two highest good blocks. The page is a run of 528-byte NFC
// sectors (512 table bytes, 16 spare bytes: signature and version in sector 0,
// the controller's Reed-Solomon code of each of the first four sectors), the
// signature sector checked against its stored code first; tables found on
// page 0 of the last four blocks are read back at power-up ("Bbt0" only).
#pragma once
#include "QmpTableFrame.h"
#include "Rs9Ecc519.h"

class BBMgr_GMPF_NFC_IMX35_BBT : public QmpTableFrame {
public:
    static constexpr UL kSectorBytes = 528;  // 512 table bytes, 16 spare bytes
    static constexpr UL kSignatureAt = 512;  // signature, version 1, 0xFF, 0xFF
    static constexpr UL kEccAt = 519;        // nine code bytes of the sector
    static constexpr UL kCodedSectors = 4;   // the code covers sectors 0 to 3
    static constexpr UL kMaxBlocks = 8192;   // a table of four sectors

    // The code of sector 0 of a table page that lists no bad block (512 bytes
    // 0xFF, the copy's signature, 01 FF FF): main and mirror.
    static constexpr const UC (&kMainSignatureEcc)[9] = Rs9Ecc519::kBbt0Check;
    static constexpr const UC (&kMirrorSignatureEcc)[9] = Rs9Ecc519::k1tbBCheck;

    explicit BBMgr_GMPF_NFC_IMX35_BBT(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const soc::Rule& TableRule();

    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    // The main table block goes first. With "BBT Enabled" 1 there is no
    // table and no block goes first: the last block is the image's, or no
    // partition's, and StdNand writes a block it programs ahead past the
    // image's end as erased data, whether selected or not, onto a socket's
    // factory-bad block too (that socket would fail at verify).
    UL GetNumBlocksPreProg() override { return m_frame.m_BbtEnabled == 0 ? 1 : 0; }  // 23

    // Socket s's page for table block `block` (D - 1 main, D - 2 mirror) in
    // buf, which holds 0xFF: descriptor, the signature sector's self-check
    // (552), entries, codes, then the x16 byte order.
    void BuildImx35TablePage(int s, UL block, UC* buf);

    // The sector code routine (ImxNfcRsEcc's; tests may put another).
    void (*m_SectorEcc)(unsigned char* page, unsigned char* ecc, int offset);

protected:
    int AnalyzeTablePage(int index, US** data) override;

private:
    void PostEcc(const char* format, UL block, const UC* ecc);
    void OwnEntry(int s, UL own, int index);
};
