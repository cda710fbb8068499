// "X-Loader Skip": "Generic Multiple Partition" under a class of its own.
#pragma once
#include "BBMgr_GenericMPF.h"

class BBMgr_XLoader_Skip : public BBMgr_GenericMPF {
public:
    BBMgr_XLoader_Skip(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    ~BBMgr_XLoader_Skip() override;  // 44
};
