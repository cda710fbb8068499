// "File System style": the image stays in place on every socket; each bad
// block is replaced by a block of the reserved area at the top of the part
// (D - M to D - 1), and the socket's (bad block, replacement) pairs follow the
// image's first eight bytes in page 0 of block 0.
#pragma once
#include "BadBlockMgr.h"
#include "GeneratedPages.h"

class BBMgrFS : public BadBlockMgr {
public:
    BBMgrFS(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    // 8: the base's, the read-back of block 0, page 0 without the map.
    int BadBlocksReadNotify() override;  // 12
    ~BBMgrFS() override;                 // 44

    // The replacements and the four map pages; 1 when a socket failure left
    // the host without sockets.
    int BMPBufferGenerate();

    UL m_usRBAStartNo;
    UL m_usRBABlkAmount;
    UL m_MapPageBytes;
    UC* m_pMapPage[MAX_SOCKET_NUM];   // each socket's map page (host memory)
    UC* m_pPage0Buf[MAX_SOCKET_NUM];  // the page handed out for block 0, page 0 (host memory)

private:
    // Map entry k's two 16-bit fields, little-endian unless `bigEndian`.
    static void PutEntry(UC* page, UL k, UL block, UL replacement, bool bigEndian);

    GeneratedPages m_MapPages;
    GeneratedPages m_Page0Bufs;
};
