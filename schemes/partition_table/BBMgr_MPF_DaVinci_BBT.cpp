#include "BBMgr_MPF_DaVinci_BBT.h"

namespace {
const mecc::Variant& ThisVariant() {
    static const mecc::Variant v = mecc::GmpfVariant("BBMgr_MPF_DaVinci_BBT", "..\\BBMgr_MPF_DaVinci_BBT",
                                                     mecc::TablePage::DaVinci, true);
    return v;
}
}  // namespace

BBMgr_MPF_DaVinci_BBT::BBMgr_MPF_DaVinci_BBT(BBM_CTOR_PARAMS) : BBMgr_MPF_MECC(BBM_CTOR_ARGS, ThisVariant()) {}

BadBlockMgr* BBMgr_MPF_DaVinci_BBT::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_MPF_DaVinci_BBT>(p); }

BBM_REGISTER_SCHEME("MPF DavinCi with Bbt", 0x13E, "..\\BBMgr_MPF_DaVinci_BBT", &BBMgr_MPF_DaVinci_BBT::Construct)
