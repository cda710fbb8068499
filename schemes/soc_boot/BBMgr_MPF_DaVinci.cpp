#include "BBMgr_MPF_DaVinci.h"

#include <algorithm>

#include "QmpTableFrame.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Kernel Block #"};

namespace {
const char* const kFile = "..\\BBMgr_MPF_DaVinci";
constexpr UC kSignature[3] = {0xED, 0xAC, 0xA1};

mpf::FrameRule DaVinciRule() {
    mpf::FrameRule r = soc::FrameRule();
    r.tablePartition = false;
    r.notUsedMinDebug = 2;
    r.inPlaceBelow = 2;
    r.inPlaceFound = "BB found & ignored for Skt: %d P: %d i:%d LogB:%5d Map2:%5d EndP:%5d";
    return r;
}
}  // namespace

BBMgr_MPF_DaVinci::BBMgr_MPF_DaVinci(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_frame(*this, kFile, 16, DaVinciRule()), m_KernelBlock(50) {}

BadBlockMgr* BBMgr_MPF_DaVinci::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_MPF_DaVinci>(p); }

BBMgr_MPF_DaVinci::~BBMgr_MPF_DaVinci() = default;

void BBMgr_MPF_DaVinci::Initialize() {
    m_KernelBlock = 50;
    if (!m_flashapi_p->SFValueGet("Kernel Block #", &m_KernelBlock)) m_KernelBlock = 50;
    m_frame.ReadDebugLevel();
    Postf("BBMgr_MPF_DaVinci was built on %s %s    Bbt-P?:%d dbg:%d", __DATE__, __TIME__, int(m_KernelBlock),
          int(m_frame.m_DebugLevel));
    BadBlockMgr::Initialize();
    m_frame.Initialize();
}

bool BBMgr_MPF_DaVinci::BlankCheckScratch(UL block, const UC* page) const {
    auto erased = [this](const UC* p) { return std::all_of(p, p + m_page_sz_bytes, [](UC c) { return c == 0xFF; }); };
    if (!erased(page)) return false;
    // The blank check asks through a window of erased data. An erased page is
    // the image's own (an image without a descriptor, refused) when the host's
    // image holds it so; a window the image does not hold programs nothing.
    u8* own = nullptr;
    const u64 at = u64(block) * m_pages_per_blk * m_page_sz_bytes;
    if (m_flashapi_p->ImageBufGet(at, &own, m_page_sz_bytes) != m_page_sz_bytes || !own) return true;
    return !erased(own);
}

void BBMgr_MPF_DaVinci::BlockNumTranslate(UL block, UL* phys) { m_frame.BlockNumTranslate(block, phys); }

int BBMgr_MPF_DaVinci::BadBlocksReadNotify() { return m_frame.BadBlocksReadNotify(); }

void BBMgr_MPF_DaVinci::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    mode = DATA_MODE_GANG;
    if (block == kDescriptorBlock && page == 0 && block < m_KernelBlock && buf[0] &&
        !BlankCheckScratch(block, buf[0])) {
        const UC* b = buf[0];
        if (b[1] != kSignature[0] || b[2] != kSignature[1] || b[3] != kSignature[2]) {
            Postf("Image does not have proper Signature- %2X %2X %2X %2X!", b[1], b[2], b[3], b[4]);
            Raise(552, __LINE__, kFile, "Signature missing in image.");
            return;
        }
    }
    // Only in-place blocks translate to a bad block: those sockets get nothing.
    m_frame.WithholdOnBad(block, mode, buf, [&](int s) {
        if (m_frame.m_DebugLevel != 0 && page == 0)
            Postf("Device bad block igored DUT %x block#: %x", unsigned(4 - s), unsigned(block));
    });
}

BBM_REGISTER_SCHEME("MPF - Davinci", 0x11c, kFile, &BBMgr_MPF_DaVinci::Construct)
