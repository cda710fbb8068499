#include "flash_software/BBMgr_GBBM2_UPCB.h"

#include <cstdio>
#include <cstring>

#include "byteorder.h"
#include "dbg.h"
#include "flash_software/BBMgr_GBBM2.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"LPCB location in image file", "OS: Number of blocks",
                                                  "OS: Start block"};

using namespace xsr;

static const char* const kFile = "..\\BBMgr_GBBM2_UPCB";

const XsrVariant BBMgr_GBBM2_UPCB::kVariant = BBMgr_GBBM2::FamilyVariant(
    kFile, XsrVariant::Wide512::As8Bit, {.overflow = 1192, .notSpecial = 1344, .underDev = 1068, .notDefined = 1072});

namespace {
constexpr int kUpcb = 0, kLpcb = 2, kUbmp = 3, kLbmp = 4;

// 1024 and 2048 words: the headers over the image's first page of each block.
constexpr RuleRow kLarge[] = {
    {0, 0, 0, headerPage(kUpcb, PageRule::OverImage)}, {0, 1, 1, mapPage(kUbmp)},
    {1, 0, 0, headerPage(kUpcb, PageRule::OverImage)}, {1, 1, 1, mapPage(kUbmp)},
    {2, 0, 0, headerPage(kLpcb, PageRule::OverImage)}, {2, 1, 1, mapPage(kLbmp)},
};
}  // namespace

BBMgr_GBBM2_UPCB::BBMgr_GBBM2_UPCB(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_LPCB_Location(0) {}

BadBlockMgr* BBMgr_GBBM2_UPCB::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_GBBM2_UPCB>(p, 0); }

void BBMgr_GBBM2_UPCB::Initialize() {
    const XsrVariant& v = kVariant;
    ReadUnlockedAndRbaSize(*this, v, 355, 358);
    BadBlockMgr::Initialize();
    AllocatePages(*this, v);
    m_ExtraPage = std::make_unique<UC[]>(m_page_sz_bytes);
    ReadAreas(*this, v, 416, 419, 424);
    UL os = 0;
    SFValueGetPrivate("OS: Start block", &os, 429, kFile);
    SFValueGetPrivate("OS: Number of blocks", &os, 431, kFile);
    PostUnlocked(*this);
    UL location = 0;
    SFValueGetPrivate("LPCB location in image file", &location, 440, kFile);
    static const char* const kLines[] = {"m_LPCB_Location=0, Next block after UPCB#2",
                                         "m_LPCB_Location=1, Last block of device image",
                                         "m_LPCB_Location=2, Last block of device image (DLL handle)"};
    if (location <= 2) {
        m_LPCB_Location = location;
        m_flashapi_p->EvtLogPost(kLines[location]);
    } else {
        m_LPCB_Location = 0;
        Postf("Error: m_LPCB_Location = %d is larger than 2", int(location));
    }
    CheckLayout(*this, v, {463, 466, 469, 480, 484, 487, 490});
    // Read and programmed alike: the selection has nothing to add.
    SelectControlBlocks(*this, v);
}

UL BBMgr_GBBM2_UPCB::NumBlocksProgGet() { return m_UserBlkCount + 3; }
UL BBMgr_GBBM2_UPCB::NumBlocksReadGet() { return m_UserBlkCount + 3; }

UL BBMgr_GBBM2_UPCB::NumWordsProgPerPageGet(UL block, UL) { return ProgWords(*this, block); }
UL BBMgr_GBBM2_UPCB::NumWordsReadPerPageGet(UL, UL) { return ReadWords(*this); }

void BBMgr_GBBM2_UPCB::BlockNumTranslate(UL block, UL* phys) {
    Translate(*this, kVariant, block, phys, 1835, 1845, 1882);
}

void BBMgr_GBBM2_UPCB::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block > NumBlocksProgGet() || page > m_pages_per_blk) return Raise(40, 1502, kFile, nullptr);
    if (block < m_UserBlkCount) return BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    const UL d = block - m_UserBlkCount;
    if (d >= 3) return Raise(40, 1518, kFile, nullptr);
    const UL W = m_mainarea_sz_words;
    std::span<const RuleRow> rows;
    if (W == 512) rows = BBMgr_GBBM2::SmallPageRows();
    else if (W == 1024 || W == 2048) rows = kLarge;
    else if (W == 256) return Raise(552, 1738, kFile, "Under development.");
    else {
        dbgprintf("m_page_size = %d\n", int(W));
        return Raise(552, 1742, kFile, "Not defined spare area.");
    }
    const PageRule rule = FindRule(rows, d, page);
    UC* img[MAX_SOCKET_NUM] = {};
    DATA_MODE_E m;
    if (rule.base == PageRule::Image) BadBlockMgr::PageDataGet(block, page, m, img, impi);
    if (rule.over == PageRule::OverImage) {
        if (d == 2 && m_LPCB_Location != 0) PageDataGetExtra(m_dev_blocks - 1, 0, m, img, impi);
        else BadBlockMgr::PageDataGet(block, 0, m, img, impi);
    }
    HandOut(*this, kVariant, rule, mode, buf, img[0]);
    if (rule.base != PageRule::Assembled || d != 1 || page != 0) return;
    // The second UPCB block's header names the first one, in both copies.
    const bool swapped = m_bytes_per_word == 2 && m_flashapi_p->JobOptionGet(8) == 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (UL at : {10u, 522u}) {
            bo::store_le16(buf[s] + at, u16(m_first_UPCB_blk[s]));
            if (swapped) std::swap(buf[s][at], buf[s][at + 1]);
        }
}

namespace {
// The window's pointer to the page at an image offset, when the window holds all of it.
UC* InWindow(const ImagePageInfo& impi, u64 offset, UL bytes) {
    const u64 first = impi.begOffset();
    if (!impi.beg_data_p || impi.end_data_p < impi.beg_data_p || offset < first) return nullptr;
    const u64 span = u64(impi.end_data_p - impi.beg_data_p) + 1;
    if (offset - first + bytes > span) return nullptr;
    return impi.beg_data_p + (offset - first);
}
}  // namespace

void BBMgr_GBBM2_UPCB::PageDataGetExtra(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    mode = DATA_MODE_GANG;
    const u64 P = m_page_sz_bytes, offset = (u64(block) * m_pages_per_blk + page) * P;
    if (offset >= u64(m_img_blocks) * m_pages_per_blk * P || page > m_pages_per_blk)
        return Raise(40, 1759, kFile, nullptr);
    // A page that begins before the window is fetched too, not read from
    // before the window's start.
    UC* p = InWindow(impi, offset, UL(P));
    if (!p) {
        p = m_ExtraPage.get();
        std::memset(p, 0xFF, P);
        if (!m_flashapi_p->ImageBufGet(offset, &p, UL(P))) return Raise(40, 1773, kFile, nullptr);
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = p;
}

void BBMgr_GBBM2_UPCB::PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi) {
    if (m_LPCB_Location != 1 || block != m_UserBlkCount + 2)
        return BadBlockMgr::PageDataGetRead(block, page, buf, impi);
    // The LPCB block reads back into the image's last block. It must lie in
    // the window: a fetched copy would take the read data nowhere.
    const u64 P = m_page_sz_bytes, offset = (u64(m_dev_blocks - 1) * m_pages_per_blk + page) * P;
    auto refuse = [&](US line) {
        char text[128];
        std::snprintf(text, sizeof text, "The LPCB block reads back into image block %d, outside the read window\n",
                      int(m_dev_blocks - 1));
        m_flashapi_p->EvtLogPost(text);
        Raise(40, line, kFile, nullptr);
    };
    if (offset >= u64(m_img_blocks) * m_pages_per_blk * P || page > m_pages_per_blk) return refuse(1759);
    buf = InWindow(impi, offset, UL(P));
    if (!buf) refuse(1773);
}

int BBMgr_GBBM2_UPCB::CalculateReplacementBlks() { return XsrControlPages::CalculateReplacementBlks(*this, kVariant); }

int BBMgr_GBBM2_UPCB::PCBBufferGenerate() {
    if (const int r = CalculateReplacementBlks()) return r;
    return BuildPages(*this, kVariant);
}

int BBMgr_GBBM2_UPCB::BadBlocksReadNotify() {
    if (const int r = BadBlockMgr::BadBlocksReadNotify()) return r;
    return PCBBufferGenerate();
}

BBMgr_GBBM2_UPCB::~BBMgr_GBBM2_UPCB() { dbgprintf("BBMgr_GBBM2: dtor\n"); }

BBM_REGISTER_SCHEME("Samsung GBBM2_UPCB", 0x1C, "..\\BBMgr_GBBM2_UPCB", &BBMgr_GBBM2_UPCB::Construct)
