#include "BBMgr_XLoader_Skip.h"

BBMgr_XLoader_Skip::BBMgr_XLoader_Skip(BBM_CTOR_PARAMS) : BBMgr_GenericMPF(BBM_CTOR_ARGS) {}

BadBlockMgr* BBMgr_XLoader_Skip::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_XLoader_Skip>(p); }

BBMgr_XLoader_Skip::~BBMgr_XLoader_Skip() = default;

BBM_REGISTER_SCHEME("X-Loader Skip", 0x72, "..\\BBMgr_X-Loader_Skip", &BBMgr_XLoader_Skip::Construct)
