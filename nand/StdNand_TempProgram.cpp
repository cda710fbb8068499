// Until the program branch lands: the two program-road helpers the blank check uses.
#include "LM_Phapi.h"
#include "StdNand_MICRON_ONCHIPECC.h"

UC StdNand::CheckDutlife(BadBlockMgr::DATA_MODE_E mode, UC* const* data) {
    if (mode == BadBlockMgr::DATA_MODE_GANG) return data[0] ? 0xFF : 0;
    int have = 0;
    UC mask = UC(LM_Phapi::ActiveDUTMaskGet() & 0xF);
    const UC active = mask;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (data[s]) ++have;
        else mask = UC(mask & ~(1u << s));
    }
    if (have == MAX_SOCKET_NUM) return 0xFF;
    if (have == 0) return 0;
    return mask == active ? 0xFF : mask;
}

void StdNand::GenerateDevAddr(const UL* physBlocks, UL page, UL* record) {
    if (m_AleStyle > 7) return;
    const int first = m_AleStyle <= 1 ? 1 : 2;
    for (int k = 0; k < 5; ++k) record[k] = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const UL row = page + physBlocks[s] * m_PagesPerBlk;
        for (int k = 0; k < 3; ++k) record[first + k] |= ((row >> (8 * k)) & 0xFF) << (8 * s);
    }
}
