#include "flash_software/BBMgr_GBBM2.h"

#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"OS: Number of blocks", "OS: Start block"};

using namespace xsr;

static const char* const kFile = "..\\BBMgr_GBBM2";

XsrVariant BBMgr_GBBM2::FamilyVariant(const char* file, XsrVariant::Wide512 wide512, XsrLines lines) {
    return {
        .file = file,
        .controlBlocks = 3,
        .mapLimit = 127,
        .mapSectors = 1,
        .kinds = 5,
        .forms = {XsrForm::UpcbHeader, XsrForm::None, XsrForm::LpcbHeader, XsrForm::Ubmp, XsrForm::Lbmp},
        .ubmpMarker = {0xFE, 0xFC, 0x01, 0x00},
        .lbmpMarker = {0xFE, 0xFC, 0x01, 0x00},
        .wide512 = wide512,
        .lpcbNamesSecond = false,
        .traceControl = false,
        .sectorEccAtHandOut = false,
        .lines = lines,
    };
}

const XsrVariant BBMgr_GBBM2::kVariant = FamilyVariant(kFile, XsrVariant::Wide512::AllFF, {});

namespace {
// Page kinds.
constexpr int kUpcb = 0, kLpcb = 2, kUbmp = 3, kLbmp = 4;

// 512 words: whole generated pages.
constexpr RuleRow kSmall[] = {
    {0, 0, 1, whole(kUpcb)}, {0, 4, kLastPage, whole(kUbmp)}, {2, 0, 1, whole(kLpcb)},
    {2, 2, 3, imagePage()},  {2, 4, kLastPage, whole(kLbmp)},
};
// 1024 words: four sectors and their spare chunks.
constexpr RuleRow kLarge[] = {
    {0, 0, 0, headerPage(kUpcb, PageRule::OverFF)},
    {0, 1, 1, mapPage(kUbmp)},
    {2, 0, 0, headerPage(kLpcb, PageRule::OverImage)},
    {2, 1, 1, mapPage(kLbmp)},
};
}  // namespace

std::span<const RuleRow> BBMgr_GBBM2::SmallPageRows() { return kSmall; }

BBMgr_GBBM2::BBMgr_GBBM2(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_DataWidth(dataWidth) {}

BadBlockMgr* BBMgr_GBBM2::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_GBBM2>(p, 0); }

void BBMgr_GBBM2::Initialize() {
    const XsrVariant& v = kVariant;
    ReadUnlockedAndRbaSize(*this, v, 334, 337);
    BadBlockMgr::Initialize();
    AllocatePages(*this, v);
    ReadAreas(*this, v, 395, 398, 403);
    UL os = 0;
    SFValueGetPrivate("OS: Start block", &os, 408, kFile);
    SFValueGetPrivate("OS: Number of blocks", &os, 410, kFile);
    PostUnlocked(*this);
    CheckLayout(*this, v, {423, 426, 429, 440, 444, 447, 450});
    SelectControlBlocks(*this, v);
}

UL BBMgr_GBBM2::NumBlocksProgGet() { return m_UserBlkCount + 3; }
UL BBMgr_GBBM2::NumBlocksReadGet() { return m_UserBlkCount; }

UL BBMgr_GBBM2::NumWordsProgPerPageGet(UL block, UL) { return ProgWords(*this, block); }
UL BBMgr_GBBM2::NumWordsReadPerPageGet(UL, UL) { return ReadWords(*this); }

void BBMgr_GBBM2::BlockNumTranslate(UL block, UL* phys) { Translate(*this, kVariant, block, phys, 1715, 1725, 1762); }

void BBMgr_GBBM2::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block > NumBlocksProgGet() || page > m_pages_per_blk) return Raise(40, 1468, kFile, nullptr);
    if (block < m_UserBlkCount) return BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    const UL d = block - m_UserBlkCount;
    if (d >= 3) return Raise(40, 1484, kFile, nullptr);
    const UL W = m_mainarea_sz_words;
    std::span<const RuleRow> rows;
    if (W == 512) rows = kSmall;
    else if (W == 1024) rows = kLarge;
    else if (W == 2048) return Raise(552, 1678, kFile, "Under development.");
    else if (W == 256) return Raise(552, 1682, kFile, "Under development.");
    else {
        dbgprintf("m_page_size = %d\n", int(W));
        return Raise(552, 1686, kFile, "Not defined spare area.");
    }
    const PageRule rule = FindRule(rows, d, page);
    UC* img[MAX_SOCKET_NUM] = {};
    if (rule.base == PageRule::Image || rule.over == PageRule::OverImage) {
        DATA_MODE_E m;
        BadBlockMgr::PageDataGet(block, rule.base == PageRule::Image ? page : 0, m, img, impi);
    }
    HandOut(*this, kVariant, rule, mode, buf, img[0]);
}

int BBMgr_GBBM2::CalculateReplacementBlks() { return XsrControlPages::CalculateReplacementBlks(*this, kVariant); }

int BBMgr_GBBM2::PCBBufferGenerate() {
    if (const int r = CalculateReplacementBlks()) return r;
    return BuildPages(*this, kVariant);
}

int BBMgr_GBBM2::BadBlocksReadNotify() {
    if (const int r = BadBlockMgr::BadBlocksReadNotify()) return r;
    return PCBBufferGenerate();
}

BBMgr_GBBM2::~BBMgr_GBBM2() { dbgprintf("BBMgr_GBBM2: dtor\n"); }

BBM_REGISTER_SCHEME("Samsung GBBM2", 0x21, "..\\BBMgr_GBBM2", &BBMgr_GBBM2::Construct)
