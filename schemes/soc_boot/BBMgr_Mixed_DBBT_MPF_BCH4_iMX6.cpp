#include "BBMgr_Mixed_DBBT_MPF_BCH4_iMX6.h"

namespace {
const char* const kFile = "..\\BBMgr_Mixed_DBBT_MPF_BCH4_iMX6";
}  // namespace

BBMgr_Mixed_DBBT_MPF_BCH4_iMX6::BBMgr_Mixed_DBBT_MPF_BCH4_iMX6(BBM_CTOR_PARAMS)
    : ImxBch4BootArea(BBM_CTOR_ARGS, kFile, 136) {}

BadBlockMgr* BBMgr_Mixed_DBBT_MPF_BCH4_iMX6::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_Mixed_DBBT_MPF_BCH4_iMX6>(p);
}

BBM_REGISTER_SCHEME("Mixed DBBT MPF BCH4 iMX6", 0x15a, kFile, &BBMgr_Mixed_DBBT_MPF_BCH4_iMX6::Construct)
