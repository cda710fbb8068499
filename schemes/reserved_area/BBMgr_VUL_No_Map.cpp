#include "reserved_area/BBMgr_VUL_No_Map.h"

#include <cstdio>

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_VUL_No_Map";

BBMgrVUL_No_Map::BBMgrVUL_No_Map(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_area(*this, kFile, 158, 328) {}

BadBlockMgr* BBMgrVUL_No_Map::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgrVUL_No_Map>(p); }

void BBMgrVUL_No_Map::Initialize() {
    BadBlockMgr::Initialize();
    m_area.Select();
}

int BBMgrVUL_No_Map::BadBlocksReadNotify() {
    return m_area.MapSockets(BadBlockMgr::BadBlocksReadNotify(), [this](int s) {
        const UL n = m_BadBlkListed[s];
        if (n <= m_area.m_PoolBlocks) return std::string();
        char line[64];
        std::snprintf(line, sizeof line, "Too many bad blocks in SKT%d (%d bad blks)", int(SocketNumChange(UL(s) + 1)),
                      int(n));
        return std::string(line);
    });
}

BBMgrVUL_No_Map::~BBMgrVUL_No_Map() { dbgprintf("BBMgrVUL_No_Map: dtor\n"); }

BBM_REGISTER_SCHEME("VUL No Map style", 0x7F, "..\\BBMgr_VUL_No_Map", &BBMgrVUL_No_Map::Construct)
