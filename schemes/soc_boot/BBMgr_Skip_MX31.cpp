#include "soc_boot/BBMgr_Skip_MX31.h"

#include "ParityCodes.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Bad Block Marker Offset"};

static const char* const kFile = "..\\BBMgr_Skip_MX31";

namespace {
constexpr UC kSignature[4] = {0xB1, 0xB1, 0x0D, 0x40};
constexpr UL kSectors = 12;
}  // namespace

BBMgr_Skip_MX31::BBMgr_Skip_MX31(BBM_CTOR_PARAMS)
    : BBMgr_Skip(BBM_CTOR_ARGS),
      m_MainBytes(m_bytes_per_word * m_mainarea_sz_words),
      m_SpareBytes(m_bytes_per_word * m_spare_sz_words),
      m_PageBytes(m_MainBytes + m_SpareBytes),
      m_BlockBytes(m_pages_per_blk * m_PageBytes),
      m_ws(*this, kFile, {kWorkSpaceBytes, 16, 8}) {
    UL v = 0;
    if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &v) && v == 1) {
        if (m_mainarea_sz_words == 2048) m_BadBlkmarkOffset = 48;
        else Raise(553, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
    }
}

BadBlockMgr* BBMgr_Skip_MX31::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_MX31>(p); }

void BBMgr_Skip_MX31::Initialize() {
    BadBlockMgr::Initialize();
    // The work space is eight whole pages of 2112 bytes.
    if (m_PageBytes * 8 != kWorkSpaceBytes) {
        Raise(553, __LINE__, kFile, "BBM Skip_MX31 only supports devices with 2048 + 64 bytes pages.");
        return;
    }
    m_ws.AllocMaps();
    const UL d = m_dev_blocks, m = m_BlkBadMax;
    for (UL b = 0; b < d; ++b) m_flashapi_p->BlockEnableSet(1, b, (b + m + 4 < d || b + 4 >= d) ? 1 : 0);
    m_flashapi_p->BlockEnableCommit();
    m_ws.ReadTemplate();
    if (!m_ws.m_WorkSpace_p) return;
    for (int i = 0; i < 4; ++i)
        if (m_ws.m_WorkSpace_p[i] != kSignature[i]) {
            Raise(40, __LINE__, kFile, nullptr);
            return;
        }
    m_ws.ReadEntries();
}

void BBMgr_Skip_MX31::BlockNumTranslate(UL block, UL* phys) { m_ws.Translate(block, phys); }

UL BBMgr_Skip_MX31::NumBlocksProgGet() { return m_dev_blocks; }

UL BBMgr_Skip_MX31::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_MX31::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (m_ws.IsCopyPage(block, page)) m_ws.CopyPages(page, mode, buf);
    else BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
}

void BBMgr_Skip_MX31::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    m_ws.FreshCopies();
}

int BBMgr_Skip_MX31::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    return m_ws.Build([this](int, UC* copy) {
        // Each 528-byte sector's data code at 518..520, its spare code at 521..522.
        for (UL n = 0; n < kSectors; ++n) {
            UC* sec = copy + n * m_PageBytes / 4;
            const u32 data = nfc::make_ecc_512byte(sec);
            sec[518] = UC(data);
            sec[519] = UC(data >> 8);
            sec[520] = UC(data >> 16);
            const u32 spare = nfc::make_ecc_3byte(sec + 512);
            sec[521] = UC(spare);
            sec[522] = UC((spare >> 8) & 0x03);
        }
    });
}

BBMgr_Skip_MX31::~BBMgr_Skip_MX31() { dbgprintf("BBMgr_Skip_MX31: dtor\n"); }

BBM_REGISTER_SCHEME("Skip_MX31", 0x86, "..\\BBMgr_Skip_MX31", &BBMgr_Skip_MX31::Construct)
