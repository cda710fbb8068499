#include "CompositeScheme.h"

#include <cstdio>
#include <string>

#include "byteorder.h"

namespace composite {

BadBlockMgr* BuildById(BadBlockMgr& outer, BadBlockMgr::BB_SCHEME_PARAMS* params, int id, const char* file) {
    BadBlockMgr::BBQueryFunc q = nullptr;
    if (!BadBlockMgr::GetBBSchemeCallBack(id, &q)) {
        char msg[64];
        std::snprintf(msg, sizeof msg, "%s ID=0x%2X", "Unsupported ", unsigned(id));
        outer.Raise(553, __LINE__, file, msg);
        return nullptr;
    }
    const char* name = nullptr;
    if (!BadBlockMgr::BBSchemeGetName(q, &name)) {
        outer.Raise(553, __LINE__, file, "Error, BBM not contructed");
        return nullptr;
    }
    const std::string line = std::string("Bad blocking scheme = ") + name;
    outer.m_flashapi_p->EvtLogPost(line.c_str());
    BadBlockMgr* inner = nullptr;
    if (!BadBlockMgr::BBSchemeContruct(q, params, &inner) || !inner) {
        outer.Raise(553, __LINE__, file, "Error, BBM not contructed");
        return nullptr;
    }
    return inner;
}

BadBlockMgr::BB_SCHEME_PARAMS OwnParams(const BadBlockMgr& o, UL less, FlashProgAPI* api) {
    return {o.m_dev_blocks - less,
            o.m_img_blocks - less,
            o.m_pages_per_blk,
            o.m_BlkBadMax,
            o.m_mainarea_sz_words,
            o.m_spare_sz_words,
            api,
            UC(o.m_data_width),
            o.m_DieAvailStart,
            o.m_DieImgStart,
            o.m_DieAvailEnd,
            o.m_DieImgEnd,
            o.m_WholeUserDataLimit};
}

void TranslateShifted(BadBlockMgr& inner, UL innerBlock, UL base, UL* phys) {
    inner.BlockNumTranslate(innerBlock, phys);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] += base;
}

void SelectMapBlocks(FlashProgAPI* api, UL x) {
    api->BlockEnableSet(1, x, 1);
    api->BlockEnableSet(1, x + 1, 1);
    api->BlockEnableCommit();
}

void MapPageGet(const BadBlockMgr& outer, BadBlockMgr& fx, UL innerBlock, BadBlockMgr::DATA_MODE_E& mode, UC** buf,
                ImagePageInfo& impi) {
    fx.PageDataGet(innerBlock, 0, mode, buf, impi);
    PutMapSignature(outer, buf);
}

void PutMapSignature(const BadBlockMgr& outer, UC** buf) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!buf[s]) continue;
        UC* spare = buf[s] + outer.m_mainarea_sz_bytes;
        bo::store_be32(spare, 0xFFFF8A0Cu);
        bo::store_be32(spare + 4, 0x130FBBBBu);
    }
}

bool Only2048(BadBlockMgr& outer, US line, const char* file) {
    if (outer.m_mainarea_sz_bytes == 2048) return true;
    outer.Raise(553, line, file, "Only 2048 page devices supportted by this BBM now");
    return false;
}

}  // namespace composite
