// The image-header UBI partition schemes: one body over the UBI layout, each
// member under its own name with its rule (member rules, destructor text).
//   "GRAVLIN UBI Style": header pages built here (CRC and BCH-4 spare parity),
//     in the target's reversed 4-byte groups;
//   "T7XX UBIFS Style": header pages copied from the header block at a
//     2112-byte stride;
//   "UBIFS Multiple Partition Style": header pages copied at a page stride, no
//     empty-page test, one more free block on the device's last block.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "UbiLayout.h"
#include "dbg.h"

template <class Rule>
class BBMgr_UbiImageHeader : public BBMgr_Qualcomm {
public:
    explicit BBMgr_UbiImageHeader(BBM_CTOR_PARAMS) : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_ubi(*this, Rule::kMember) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_UbiImageHeader>(p); }

    using BBMgr_Skip::BlockNumTranslate;  // 45
    void Initialize() override {          // 1
        BadBlockMgr::Initialize();
        m_ubi.Initialize();
    }
    void BlockNumTranslate(UL block, UL* phys) override { m_ubi.Translate(block, phys); }             // 2
    UL NumBlocksProgGet() override { return m_img_blocks; }                                           // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override {  // 7
        m_ubi.PageDataGet(block, page, mode, buf, impi);
    }
    int BadBlocksReadNotify() override { return m_ubi.BadBlocksReadNotify(); }  // 12
    ~BBMgr_UbiImageHeader() override { dbgprintf("%s", Rule::kDtor); }          // 44

    ubi::UbiLayout m_ubi;
};

namespace ubi {
// "GRAVLIN UBI Style"'s header page of partition i: the erase-counter header
// with its image sequence from the partition's first data page, every 4-byte
// group reversed, BCH-4 parity per sector, pair-swapped on a 16-bit bus.
void BuildGravlinPage(UbiLayout& layout, UL i, UC* page);
}  // namespace ubi

struct GravlinUbiRule {
    static constexpr ubi::Member kMember{.file = "..\\BBMgr_GRAVLIN_UBI",
                                         .countLine = 331,
                                         .startLine = 361,
                                         .endLine = 362,
                                         .mapLine = 657,
                                         .buildPage = &ubi::BuildGravlinPage};
    static constexpr const char* kDtor = "BBMgr_GRAVLINUBI: dtor\n";
};
struct T7xxUbifsRule {
    static constexpr ubi::Member kMember{.file = "..\\BBMgr_T7XX_UBIFS",
                                         .countLine = 270,
                                         .startLine = 300,
                                         .endLine = 301,
                                         .mapLine = 520,
                                         .copyStride = 2112};
    static constexpr const char* kDtor = "BBMgr_T7XX_UBIFS: dtor\n";
};
struct UbifsMpfRule {
    static constexpr ubi::Member kMember{.file = "..\\BBMgr_UBIFS",
                                         .countLine = 263,
                                         .startLine = 299,
                                         .endLine = 300,
                                         .mapLine = 511,
                                         .emptyPageTest = false,
                                         .lastBlock = true};
    static constexpr const char* kDtor = "BBMgr_UBIFSMPF: dtor\n";
};

using BBMgr_GRAVLINUBI = BBMgr_UbiImageHeader<GravlinUbiRule>;
using BBMgr_T7XX_UBIFS = BBMgr_UbiImageHeader<T7xxUbifsRule>;
using BBMgr_UBIFSMPF = BBMgr_UbiImageHeader<UbifsMpfRule>;
