// The two-copy table family: the image skips bad blocks (over the whole part,
// or inside up to sixteen partitions) and every socket's part carries its own
// bad-block table in its two highest good blocks, BBT0 (logical block device
// blocks - 1) and BBT1 (device blocks - 2), each a header page and a map page
// of two bits per block (11 good, 00 bad). The pages are built in the host
// work space, four full pages per socket; some members code them with
// Hamming256Ecc2 or Bch18Ecc1k, and two read them back at power-up.
//
// One class body; what differs between the members is a kzbbt::Member, and
// each member is its own class (a tag of its own), with base BBMgr_Skip.
#pragma once
#include "BBMgr_Skip.h"
#include "GeneratedPages.h"
#include "PartitionEngine.h"
#include "TableReadback.h"

namespace kzbbt {
// How the image is laid out and selected.
enum class Layout {
    Skip,        // skip from block 0; the table blocks selected
    Partitions,  // sixteen partitions, every block but their images (and the tables) deselected
    Gaps,        // sixteen partitions, the blocks between their images deselected
};
enum class Ecc { None, Hamming, Bch18 };

struct Member {
    const char* file;    // file text of the raises
    const char* dtor;    // destructor trace
    bool only2048Words;  // other page sizes refused at construction (mark offset 48)
    Layout layout;
    bool hwEccSetting;    // "Hardware ECC" read (non-zero: no software ECC)
    bool buildTables;     // the page sets prefilled and built at power-up
    UL zeroRun;           // header bytes 0 .. zeroRun - 1 are 0
    bool fixedMapLength;  // header bytes 12-15: 512 (else device blocks / 4)
    Ecc ecc;
    UL servedPages;     // pages of each table block served from the set (V2: 0-3)
    bool tableOps;      // the table-read operations answer (whatever the style)
    bool tableRead;     // the table style at power-up
    bool selectTables;  // the table blocks selected for programming
    bool mapFitCheck;   // the map must fit one page's main area
};

// Header page field offsets and values.
constexpr UL kHeaderSignature = 0x00544242;  // "BBT" then 0, little-endian
constexpr UL kSetPages = 4;                  // BBT0 header, BBT0 map, BBT1 header, BBT1 map

// The members, in the order they are registered.
struct KzBbt {
    static constexpr Member kMember{.file = "..\\BBMgr_Skip_KZ_BBT",
                                    .dtor = "BBMgr_KZ_BBT: dtor\n",
                                    .only2048Words = true,
                                    .layout = Layout::Skip,
                                    .hwEccSetting = true,
                                    .buildTables = true,
                                    .zeroRun = 31,
                                    .fixedMapLength = true,
                                    .ecc = Ecc::Hamming,
                                    .servedPages = 2,
                                    .tableOps = false,
                                    .tableRead = false,
                                    .selectTables = true,
                                    .mapFitCheck = false};
};
struct KzBbtMpf {
    static constexpr Member kMember{.file = "..\\BBMgr_Skip_KZ_BBT_MPF",
                                    .dtor = "BBMgr_KZ_BBT_MPF: dtor\n",
                                    .only2048Words = true,
                                    .layout = Layout::Partitions,
                                    .hwEccSetting = true,
                                    .buildTables = true,
                                    .zeroRun = 31,
                                    .fixedMapLength = true,
                                    .ecc = Ecc::Hamming,
                                    .servedPages = 2,
                                    .tableOps = false,
                                    .tableRead = false,
                                    .selectTables = true,
                                    .mapFitCheck = false};
};
struct KzBbtMpfV2 {
    static constexpr Member kMember{.file = "..\\BBMgr_Skip_KZ_BBT_MPF_V2",
                                    .dtor = "BBMgr_Skip_KZ_BBT_MPF_V2: dtor\n",
                                    .only2048Words = true,
                                    .layout = Layout::Gaps,
                                    .hwEccSetting = false,
                                    .buildTables = true,
                                    .zeroRun = 64,
                                    .fixedMapLength = false,
                                    .ecc = Ecc::Bch18,
                                    .servedPages = 4,
                                    .tableOps = true,
                                    .tableRead = true,
                                    .selectTables = true,
                                    .mapFitCheck = true};
};
struct KzBbtMpfV2_2PBBT {
    static constexpr Member kMember{.file = "..\\BBMgr_Skip_KZ_BBT_MPF_V2_2PBBT",
                                    .dtor = "BBMgr_Skip_KZ_BBT_MPF_V2_2PBBT: dtor\n",
                                    .only2048Words = true,
                                    .layout = Layout::Gaps,
                                    .hwEccSetting = false,
                                    .buildTables = true,
                                    .zeroRun = 64,
                                    .fixedMapLength = false,
                                    .ecc = Ecc::Bch18,
                                    .servedPages = 2,
                                    .tableOps = true,
                                    .tableRead = true,
                                    .selectTables = true,
                                    .mapFitCheck = true};
};
struct KzBbtMpfBch4 {
    static constexpr Member kMember{.file = "..\\BBMgr_Skip_KZ_BBT_MPF_BCH4",
                                    .dtor = "BBMgr_Skip_KZ_BBT_MPF_BCH4: dtor\n",
                                    .only2048Words = true,
                                    .layout = Layout::Gaps,
                                    .hwEccSetting = false,
                                    .buildTables = true,
                                    .zeroRun = 64,
                                    .fixedMapLength = false,
                                    .ecc = Ecc::None,
                                    .servedPages = 0,
                                    .tableOps = true,
                                    .tableRead = false,
                                    .selectTables = false,
                                    .mapFitCheck = true};
};
struct KzBbtMpfBch8 {
    static constexpr Member kMember{.file = "..\\BBMgr_Skip_KZ_BBT_MPF_BCH8",
                                    .dtor = "BBMgr_Skip_KZ_BBT_MPF_BCH8: dtor\n",
                                    .only2048Words = false,
                                    .layout = Layout::Gaps,
                                    .hwEccSetting = false,
                                    .buildTables = false,
                                    .zeroRun = 64,
                                    .fixedMapLength = false,
                                    .ecc = Ecc::None,
                                    .servedPages = 0,
                                    .tableOps = false,
                                    .tableRead = false,
                                    .selectTables = false,
                                    .mapFitCheck = true};
};
}  // namespace kzbbt

template <class Tag>
class BBMgr_KzBbt : public BBMgr_Skip {
public:
    static constexpr const kzbbt::Member& kMember = Tag::kMember;

    BBMgr_KzBbt(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_KzBbt>(p); }

    using BBMgr_Skip::BlockNumTranslate;                                                             // 45
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override { m_mpf.Translate(block, phys); }            // 2
    UL NumBlocksProgGet() override { return m_dev_blocks; }                                          // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                                    // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    void NewDevicesNotify() override;                                                                // 11
    int BadBlocksReadNotify() override;                                                              // 12
    int BB_QueryStyle() override { return kMember.tableRead ? BBMARK_TABLE : BBMARK_DEFAULT; }       // 29
    int BB_InitialHandleBBMark() override;                                                           // 30
    int BB_TableQueryPage(int index, int& block, int& page) override;                                // 34
    int BB_TableAnalyzeResult(int index, US** data) override;                                        // 35
    // The header and map pages of the last four blocks: the two tables lie in
    // the two highest good blocks.
    int BB_TableGetNumPages() override { return kMember.tableOps ? 8 : 0; }  // 36
    int BB_GetBadBlockInfo(UC* info) override;                               // 37
    ~BBMgr_KzBbt() override;                                                 // 44

    bool IsPartitionUsed(UL p) const { return m_mpf.IsPartitionUsed(p); }
    // Page `k` (0-3) of socket s's set in the work space; nullptr before Initialize.
    UC* SetPage(int s, UL k) const;
    // Stores a 32-bit value little-endian at that work-space offset.
    void PutWordIntoWorkspace(UL value, UL offset);
    // Stores `mark` for `block` in BBT0's map page at that work-space offset
    // (the socket's set) and copies the byte to BBT1's.
    void SetMarkerInBBT0_and_BBT1(UC mark, UL block, UL offset);

    UL m_MainBytes, m_SpareBytes, m_PageBytes, m_BlockBytes;
    UL m_HwEcc;
    UC* m_WorkSpace;
    UL m_TmpPhys[MAX_SOCKET_NUM];
    char m_MsgBuf[160];
    UC m_BbtHdrFound0[MAX_SOCKET_NUM], m_BbtHdrFound1[MAX_SOCKET_NUM];
    // Partitions, maps (m_mpf.m_dwBlockMap) and the table read's state.
    PartitionEngine m_mpf;
    GeneratedPages m_readPages;
    TableReadback m_readback;

private:
    void MapBlocks();
    void BuildTables();
    void SelectForGaps();
};

using BBMgr_KZ_BBT = BBMgr_KzBbt<kzbbt::KzBbt>;
using BBMgr_KZ_BBT_MPF = BBMgr_KzBbt<kzbbt::KzBbtMpf>;
using BBMgr_Skip_KZ_BBT_MPF_V2 = BBMgr_KzBbt<kzbbt::KzBbtMpfV2>;
using BBMgr_Skip_KZ_BBT_MPF_V2_2PBBT = BBMgr_KzBbt<kzbbt::KzBbtMpfV2_2PBBT>;
using BBMgr_Skip_KZ_BBT_MPF_BCH4 = BBMgr_KzBbt<kzbbt::KzBbtMpfBch4>;
using BBMgr_Skip_KZ_BBT_MPF_BCH8 = BBMgr_KzBbt<kzbbt::KzBbtMpfBch8>;

extern template class BBMgr_KzBbt<kzbbt::KzBbt>;
extern template class BBMgr_KzBbt<kzbbt::KzBbtMpf>;
extern template class BBMgr_KzBbt<kzbbt::KzBbtMpfV2>;
extern template class BBMgr_KzBbt<kzbbt::KzBbtMpfV2_2PBBT>;
extern template class BBMgr_KzBbt<kzbbt::KzBbtMpfBch4>;
extern template class BBMgr_KzBbt<kzbbt::KzBbtMpfBch8>;
