#include "reserved_area/BBMgr_VUL_No_Map_Config.h"

#include <cstdio>

#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"# of Allowable Bad Blocks in Boot Area"};

static const char* const kFile = "..\\BBMgr_VUL_No_Map_Config";

BBMgrVUL_No_Map_Config::BBMgrVUL_No_Map_Config(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS), m_area(*this, kFile, 162, 351), m_AllowedBootBad(m_area.m_PoolBlocks) {}

BadBlockMgr* BBMgrVUL_No_Map_Config::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgrVUL_No_Map_Config>(p); }

void BBMgrVUL_No_Map_Config::Initialize() {
    BadBlockMgr::Initialize();
    UL allowed = 0;
    if (m_flashapi_p->SFValueGet("# of Allowable Bad Blocks in Boot Area", &allowed)) m_AllowedBootBad = allowed;
    m_area.Select();
}

int BBMgrVUL_No_Map_Config::BadBlocksReadNotify() {
    return m_area.MapSockets(BadBlockMgr::BadBlocksReadNotify(), [this](int s) {
        UL inArea = 0;
        for (UL k = 0; k < m_BadBlkListed[s]; ++k) inArea += m_BadBlkList_p[s][k].block < m_area.m_BootAreaBlocks;
        if (inArea <= m_AllowedBootBad) return std::string();
        char line[96];
        std::snprintf(line, sizeof line, "Too many bad blocks in Boot Storage Area of SKT%d (%d bad blks)",
                      int(SocketNumChange(UL(s) + 1)), int(inArea));
        return std::string(line);
    });
}

BBMgrVUL_No_Map_Config::~BBMgrVUL_No_Map_Config() { dbgprintf("BBMgrVUL_No_Map_Config: dtor\n"); }

BBM_REGISTER_SCHEME("VUL No Map Config style", 0xA9, "..\\BBMgr_VUL_No_Map_Config", &BBMgrVUL_No_Map_Config::Construct)
