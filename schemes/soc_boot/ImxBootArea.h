// The i.MX boot area on the QMP partition frame: the image's FCB copies
// checked and written as they are, per-socket DBBT and table pages built from
// the image's DBBT template, the CHIP-ID page, the boot partitions kept in
// place, and the DBBT read back at power-up. What a scheme of the family
// changes is its rule: the DBBT format (where the fields lie) and the page
// coder that turns a built page into the raw page with its ECC fields.
#pragma once
#include <memory>
#include <vector>

#include "ImxPageCoder.h"
#include "QmpTableFrame.h"

namespace imxboot {

// Byte offsets of the DBBT page and its table page.
struct Format {
    UL signatureAt = 14;  // "DBBT" in the DBBT page
    UL versionAt = 18;    // 00 00 00 01
    UL pagesAt = 26;      // table pages, 32-bit little-endian
    UL countAt = 14;      // N in the table page
    UL entriesAt = 18;    // the entries, 32-bit little-endian
    // The checksummed form: N at 22..25 and 4N / 2048 + 1 table pages in the
    // DBBT page, its checksum at 10..13 over bytes 14..521, the template's
    // bytes 18..21 kept; the table page zero-filled (bytes 1..9 0xFF) and
    // coded also without bad blocks.
    bool checksummed = false;
    UL dbbtCountAt = 22;     // N in the DBBT page of the checksummed form
    bool tableByte0 = true;  // byte 0 of a table page read back is 0
    UL reservedAt = 10;      // 00 00 00 00 in the table page (and the DBBT page)
    // The DBBT page is the template with only the table-page count rewritten
    // (no reserved or version field, no log line).
    bool templateOnly = false;
    // The table page is coded also without bad blocks (all 0xFF then).
    bool codeEmptyTable = false;
};

// Texts and setting names a scheme's file may write otherwise (many with a TAB
// where these have a space); the defaults are the family's own. A null line
// (deviceBadIgnored, dbbtPageLine) is not posted.
struct Texts {
    const char* debugSetting = "Debug Messages in Eventlog";
    const char* fwStartSetting = "iMX FW Starting Block #";
    const char* malloc = "Malloc is not successful.";
    const char* badTemplate = "Image: DBBT signature incorrect";
    const char* startAfterEndLine = "Partition Table Error: Partition Start address exceeds end address %x  %d %d %d";
    const char* startAfterEnd = "Partition Start address exceeds end address.";
    const char* lengthLine = "Partition Table Error: Partition length exceeds partition size %x  %d %d %d";
    const char* overlap = "Partition overlap.";
    const char* chipIdEnabled = "iMX28 - Enabled CHIP_ID Block: %d";
    const char* searchingFirst = "Searching DBBT pageindex:#%d MaxBlk#:%d Psize:%X";
    const char* searchingEach = "Searching DBBT pageindex:#%d MaxBlk#:%x Psize:%X";
    const char* dutLine = "Dut:%d Indx:%d, p_size:%x Active_dut:%x dut:%x, Adr:%x data: %x %x %x %x";
    const char* signatureFound = "DBBT-Signature found-      Dut:%d  indx:%d  Adr: %x BB Countt: %x";
    const char* searchingTable =
        "Searching DBBT table-      Dut %d  indx: %d  count: %x adr:0x0 BB Count: %x %x %x %x ";
    const char* tablesHere = "  Tables here: DUT:  %x %x BB-cnt %d   BB-Blk#: %d %d";
    const char* checkSumLine = "CheckSum32 : %4x %2x %2x %2x %2x ";
    const char* parityLine = "Partity : %4x %2x %2x %2x %2x  %2x %2x %2x %2x  %2x %2x %2x %2x  %2x %2x %2x %2x";
    const char* tableQuery = "TableQuery  pI, bchkI, pchkI  %d %d %d";
    const char* flexmemcpy = "Flexmemcpy Error\n";
    const char* deviceBadIgnored = "PageDataGet-Device bad block igored DUT %x block: %x";
    const char* chipIdBlk = "CHIP-ID - blk: %d %d %x %x %x";
    const char* chipIdRelocated = "CHIP-ID - Blk:%d P:%d - Relocated to offset %d  %2X %2X %2X %2X";
    const char* cidLine =
        "CID B:%d P:%d d: %2X%2X%2X%2X %2X%2X%2X%2X  %2X%2X%2X%2X  crc: %2X%2X%2X%2X %2X%2X%2X%2X  %2X%2X%2X%2X %2X ";
    const char* dbbtSignatureError = "DBBT->ECC Signature error!";
    const char* dbbtGenerationError = "DBBT->ECC Generation error!";
    const char* dbbtPageLine =
        "DBBT Page:%d Added CRC: %2X %2X %2X %2X,  ECC: %2X%2X%2X%2X  %2X%2X%2X%2X  %2X%2X%2X%2X %2X ";
};

// The scheme's texts.
struct Rule {
    const char* file = nullptr;
    const char* buildLine = "BBMgr_IMX28_BBT built on %s %s - FW Blk:%d FCB:%x DBBT:%x %x %d %d dbg:%d";
    const char* loadLine = "BBMgr_Skip_DBBT_MPF_BCH8_iMX6::Initialize: loading %d bytes from offset %08X\n";
    const char* timingLine = "BBMgr_Skip_DBBT_MPF_BCH8_iMX6::CreateDBBTPage() took %04d ms\n";
    const char* dtorLine = "IMX28 dtor %x";
    const char* ctorLine = nullptr;  // posted by the constructor when given
    const char* fcbSumLine = "FCB  Blk:%d P:%d S:%x ChkSum32: %X%X%X%X recalculated & matched image.";
    const char* fcbEccLine = "FCB  Blk:%d P:%d S:%x ECC: %X <-> %X does not match image!";
    const char* fcbVerifiedLine = "FCB  Blk:%d P:%d S:%x ECC-SED: recalculated & Verified with image.";
    const char* tableFoundLine = "DBBT-Table found in Dut: %d  indx: %d  BB Count: %x";
    const char* mixedLine = "Fresh and Reprogram devices are mixed  skt:%x badDUT:%x %x";
    Format format;
    bool attribute = true;  // the fourth setting "QMP Partition %d Attribute"
    // The setting giving the DBBT template's image page S (read after "iMX DBBT
    // Copies (if enabled)"); the DBBT and table pages then lie at page S mod
    // pages per block and four pages later. Without it: the first page of
    // block F, pages 0 and 4.
    const char* startPageSetting = nullptr;
    // Debug levels above which the query and the read-back entry lines show.
    UL tableQueryAbove = 0, tablesHereAbove = 0;
    // The FCB-verified flag and the generated-page counter when the scheme's
    // file keeps them (shared by its objects); else the object's members.
    UL* fcbVerified = nullptr;
    UL* generatedPages = nullptr;
    // The defaults of "iMX FW Starting Block #", "iMX FCB Copies" and "iMX DBBT
    // Copies (if enabled)".
    UL fwStart = 8, fcbCopies = 4, dbbtCopies = 4;
    bool chipIdPage = true;  // the CHIP-ID page is built
    Texts texts;
    // Three settings per partition, an End at or beyond the device refused as
    // it is read (no line), the other tests over all partitions after.
    bool endFirst = false;
};

// The frame rule of the family: the fourth "Attribute" setting (when the rule
// has it), no table partition, the boot partitions in place (set at Initialize).
mpf::FrameRule FrameRule(bool attribute = true);
}  // namespace imxboot

class ImxBootArea : public QmpTableFrame {
public:
    ImxBootArea(BBM_CTOR_PARAMS, const imxboot::Rule& rule, std::unique_ptr<imxboot::PageCoder> coder);
    ~ImxBootArea() override;  // 44

    void Initialize() override;                                                                      // 1
    UL NumBlocksProgGet() override { return m_dev_blocks; }                                          // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int GetPreProgBlock(UL /*index*/, UL* /*phys*/) override { return -1; }                          // 24
    int BBMDisturbBlankCheck() override { return 1; }                                                // 27
    int BB_InitialHandleBBMark() override;                                                           // 30
    int BB_TableQueryPage(int index, int& block, int& page) override;                                // 34
    int BB_TableGetNumPages() override { return kQueries; }                                          // 36
    int BB_GetBadBlockInfo(UC* info) override;                                                       // 37

    static constexpr int kQueries = 25;

    // NOT of the 32-bit sum of `count` bytes from page[first], little-endian
    // into output, with the debug lines of the check.
    void ComputeCheckSum_IMX28(const UC* page, UC* output, UL first, UL count);
    // The DBBT page and the table page of every socket, from the template and
    // the socket's bad blocks.
    void CreateDBBTPage();
    // Bad blocks of socket s that its DBBT lists.
    UL DbbtCount(int s) const;
    // The FCB check of the image's block 0 page 0.
    void CheckFcb(UL block, UL page, const UC* fcb);
    // The CHIP-ID page of every active socket into its buffer.
    void BuildChipIdPages(UL block, UL page, const UC* image, u16 active);
    // Swaps the byte pairs of a built page on a 16-bit part.
    void SwapForBus(UC* page) const;
    // Socket s's table page with its first n listed bad blocks (those the
    // DBBT lists): all 0xFF without any, else coded and swapped for the bus.
    void BuildDbbtTable(int s, UL n);

    imxboot::Rule m_boot;
    std::unique_ptr<imxboot::PageCoder> m_coder;

    UL m_FwStartBlock = 8;
    UL m_FcbCopies = 4;
    UL m_DbbtCreate = 0;
    UL m_DbbtCopies = 4;
    UL m_DbbtStartPage = 256;  // S, with the rule's start-page setting
    UL m_DbbtPage = 0;         // the DBBT page in each DBBT block; the table page 4 later
    UL m_DbbtLastPartition = 0;
    UL m_DbbtLimitBlock = 0;
    UL m_ChipIdProgramming = 0;
    UL m_ChipIdSector = 4096;
    UC m_Signature[32];
    UL m_BbtEnabled = 0;
    UL m_FcbVerified = 0;
    UL m_GeneratedPages = 0;
    // What each socket's DBBT announces: its table pages (N in the checksummed form).
    UL m_DbbtTableCount[MAX_SOCKET_NUM] = {};
    u16 m_DbbtFound = 0;  // sockets whose DBBT page was read back
    u16 m_TableRead = 0;  // sockets whose table page was read back
    GeneratedPages m_DbbtPages;
    GeneratedPages m_TablePages;
    UC* m_pTemplate = nullptr;

protected:
    int AnalyzeTablePage(int index, US** data) override;
    UL DebugLevel() const { return m_frame.m_DebugLevel; }
    UL& FcbVerified() { return m_boot.fcbVerified ? *m_boot.fcbVerified : m_FcbVerified; }
    UL& PagesGenerated() { return m_boot.generatedPages ? *m_boot.generatedPages : m_GeneratedPages; }
    void BuildDbbt(UC* dbbt, UL n);
    void BuildTable(int s, UC* table, UL n);
    void ReadSettings();
    void ReadPartitions();
    // The partitions as the rule's endFirst says.
    void ReadPartitionsEndFirst();
    // Partition p's End before its Start, Length above its Size, overlap with
    // the partition before: its line and 553. True when it passes.
    bool CheckPartition(UL p);
    void AllocateBuffers();
    void LoadTemplate();
    // Table entries that fit before the first ECC field.
    UL MaxEntries() const;
    void ReadBack(int s, int index, const UC* page);
    // Further settings, read after "iMX DBBT Copies (if enabled)".
    virtual void ReadMoreSettings() {}
    // The plan of an image page at or above the FW start block, after the
    // CHIP-ID page and before the withholding.
    virtual void ImagePagePlan(UL /*block*/, UL /*page*/, const UC* /*image*/, DATA_MODE_E& /*mode*/, UC** /*buf*/) {}
    // Socket s's map once the partitions are mapped and kept inside.
    virtual void AfterMaps(int /*s*/) {}
    // The skip walk of a partition runs past its End by the bad blocks it
    // skips, onto blocks the next partition (or a block outside every
    // partition) owns: a logical block of a walked partition whose block lies
    // past End gets no block on that socket. The budget keeps each
    // partition's Length blocks inside; only its slack is cut.
    void KeepPartitionsInside(UL* map) const;
    // The page withheld from the sockets that have no block for it or whose
    // block is bad (`onBad` (s) for each of those), and every image block
    // holding data withheld from a socket named once per power-up.
    void Withhold(UL block, const UC* image, DATA_MODE_E& mode, UC** buf, const std::function<void(int s)>& onBad = {});
    void ResetWithheld();

private:
    // Per socket, the image blocks already named as withheld.
    std::vector<bool> m_Withheld[MAX_SOCKET_NUM];
};
