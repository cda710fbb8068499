// StdNand: the module's own image windows (a page of its own for operations
// the host gives no window for).
#include <cstring>

#include "LM_Phapi.h"
#include "StdNand_MICRON_ONCHIPECC.h"
#include "dbg.h"

int StdNand::CreatePseudoImagePageInfo(ImagePageInfo& impi, int block, int page) {
    impi.beg_data_p = static_cast<u8*>(m_flashapi_p->MemAlloc(m_PageBytes));
    if (!impi.beg_data_p) {
        ExcErrorMsg(32, __LINE__, kStdNandFile, "assert failed: impi.beg_data_p != NULL");
        return 1;
    }
    std::memset(impi.beg_data_p, 0xDE, m_PageBytes);
    const u64 i = (u64(u32(block)) * m_PagesPerBlk + u64(u32(page))) * m_PageBytes;
    dbgprintf("blk_idx = #%d page_idx = #%d i = 0x%X\n", block, page, unsigned(u32(i)));
    impi.end_data_p = impi.beg_data_p + m_PageBytes - 1;
    impi.beg_data_offset = u32(i);
    impi.beg_data_offset_hi = u32(i >> 32);
    impi.beg_sector = u32(block);
    impi.num_sectors = 1;
    impi.small_20 = 0;
    impi.small_21 = 1;
    impi.small_22 = 1;
    impi.small_24 = 1;
    impi.small_26 = 0;
    impi.data_src_type = 1;
    impi.ms_offset = i;
    return 1;
}

void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo& impi) {
    const u8* p = impi.beg_data_p;
    const UL n = p ? m_PageBytes : 0;
    UL lead = 0, trail = 0;
    if (n && p[0] == 0xDE)
        while (lead < n && p[lead] == 0xDE) ++lead;
    while (trail < n && p[n - 1 - trail] == 0xDE) ++trail;
    // The buffer goes back before a raise ends the operation.
    if (impi.beg_data_p) m_flashapi_p->MemFree(impi.beg_data_p);
    impi.beg_data_p = nullptr;
    impi.end_data_p = nullptr;
    if (lead >= 8) {
        Raise(552, __LINE__, "VL not compatible with this BBM\n");
        return;
    }
    if (trail >= 8) Raise(552, __LINE__, nullptr);
}
