#include "BBMgr_Skip_DBBT_MPF_BCH8_iMX6.h"

#include "ImxBch8Coder.h"

namespace {
const char* const kFile = "..\\BBMgr_Skip_DBBT_MPF_BCH8_iMX6";
}  // namespace

const imxboot::Rule& BBMgr_Skip_DBBT_MPF_BCH8_iMX6::BootRule() {
    static const imxboot::Rule rule = [] {
        imxboot::Rule r;
        r.file = kFile;
        return r;
    }();
    return rule;
}

BBMgr_Skip_DBBT_MPF_BCH8_iMX6::BBMgr_Skip_DBBT_MPF_BCH8_iMX6(BBM_CTOR_PARAMS)
    : ImxBootArea(BBM_CTOR_ARGS, BootRule(), std::make_unique<imxboot::Bch8Coder>(*this, kFile)) {}

BadBlockMgr* BBMgr_Skip_DBBT_MPF_BCH8_iMX6::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_Skip_DBBT_MPF_BCH8_iMX6>(p);
}

BBM_REGISTER_SCHEME("Skip DBBT MPF BCH8 iMX6", 0x145, kFile, &BBMgr_Skip_DBBT_MPF_BCH8_iMX6::Construct)
