#include "reserved_area/BBMgr_BootRom.h"

namespace {
constexpr nr::Variant kVariant{.file = "..\\BBMgr_BootRom",
                               .initTrace = "BBMgr_BootRom::Initialize () m_dev_word_size = #%dByte\n",
                               .dtorTrace = "BBMgr_BootRom: dtor\n",
                               .code = nr::SpareCode::BootRomBch,
                               .bootRom = true};
}  // namespace

BBMgr_BootRom::BBMgr_BootRom(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_nr(*this, kVariant) {}

BadBlockMgr* BBMgr_BootRom::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_BootRom>(p); }

BBM_REGISTER_SCHEME("Boot Rom", 0xE1, "..\\BBMgr_BootRom", &BBMgr_BootRom::Construct)
