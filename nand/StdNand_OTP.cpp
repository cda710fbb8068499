// StdNand's OTP area: where OTP sectors lie in the device map and in the host's
// window.
#include "StdNand_MICRON_ONCHIPECC.h"

bool StdNand::SectorAddrGet(UL sector, u64& start, u64& words) const {
    if (m_DevSectors_p) {
        start = m_DevSectors_p[sector].start;
        words = m_DevSectors_p[sector].size;
        return true;
    }
    if (!m_DevSectorGroups_p) return false;
    UL first = 0;
    for (const DEVSECTORGROUPS* g = m_DevSectorGroups_p; g->sector_count; ++g) {
        if (sector - first < g->sector_count) {
            start = g->start + u64(sector - first) * g->sector_size;
            words = g->sector_size;
            return true;
        }
        first += g->sector_count;
    }
    return false;
}

u8* StdNand::OTPDataPlace(const ImagePageInfo& info, UL sectorId, UL words) const {
    u64 start = 0, size = 0, winStart = 0;
    if (!info.beg_data_p || !info.end_data_p || info.end_data_p < info.beg_data_p) return nullptr;
    if (!SectorAddrGet(sectorId, start, size) || !SectorAddrGet(info.beg_sector, winStart, size)) return nullptr;
    if (start < winStart) return nullptr;
    const u64 bpw = m_DataWidth / 8;
    const u64 offset = (start - winStart) * bpw;
    const u64 winBytes = u64(info.end_data_p - info.beg_data_p) + 1;
    if (offset > winBytes || u64(words) * bpw > winBytes - offset) return nullptr;
    return info.beg_data_p + offset;
}

void StdNand::RaiseOTPOutsideWindow(u16 line) { Raise(40, line, nullptr); }
