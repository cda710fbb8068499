#include "BBMgr_Skip_DBBT_MPF_BCH4_iMX6.h"

namespace {
const char* const kFile = "..\\BBMgr_Skip_DBBT_MPF_BCH4_iMX6";
}  // namespace

BBMgr_Skip_DBBT_MPF_BCH4_iMX6::BBMgr_Skip_DBBT_MPF_BCH4_iMX6(BBM_CTOR_PARAMS)
    : ImxBch4BootArea(BBM_CTOR_ARGS, kFile, 156) {}

BadBlockMgr* BBMgr_Skip_DBBT_MPF_BCH4_iMX6::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_Skip_DBBT_MPF_BCH4_iMX6>(p);
}

BBM_REGISTER_SCHEME("Skip DBBT MPF BCH4 iMX6", 0x152, kFile, &BBMgr_Skip_DBBT_MPF_BCH4_iMX6::Construct)
