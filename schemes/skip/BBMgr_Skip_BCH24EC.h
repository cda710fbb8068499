// "Skip BCH24-EC": "Skip Bad Blocks" on a class of its own; no code is computed.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Skip_BCH24EC : public BBMgr_Skip {
public:
    explicit BBMgr_Skip_BCH24EC(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    ~BBMgr_Skip_BCH24EC() override;  // 44
};
