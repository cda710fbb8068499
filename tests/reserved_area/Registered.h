// A registered scheme's display name and file text, "name | file".
#pragma once
#include <string>

#include "BadBlockMgr.h"

inline std::string registered(UL id) {
    BadBlockMgr::BBQueryFunc f = nullptr;
    if (!BadBlockMgr::GetBBSchemeCallBack(int(id), &f)) return "none";
    const char* name = nullptr;
    void* file = nullptr;
    BadBlockMgr::BBSchemeGetName(f, &name);
    f(BadBlockMgr::BBQ_FILE_NAME, &file);
    return std::string(name) + " | " + static_cast<const char*>(file);
}
