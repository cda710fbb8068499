// "GRAVLIN UBI Style": the UBI layout with header pages built in the target's
// reversed 4-byte groups.
#include "BBMgr_UbiImageHeader.h"
#include "BrcmBch.h"

namespace ubi {

void BuildGravlinPage(UbiLayout& layout, UL i, UC* page) {
    const BadBlockMgr& o = layout.Owner();
    const Record& r = layout.m_PartTable[i];
    // The image keeps its own headers with reversed groups: the sequence
    // number's bytes go back into standard order for the header and its CRC.
    UC seq[4] = {};
    layout.ReadImage(u64(layout.PageBytes()) * (u64(r.LStart) + 1) * o.m_pages_per_blk + 24, seq, 4);
    const UC standard[4] = {seq[3], seq[2], seq[1], seq[0]};
    std::array<u8, kHeaderBytes> h = EcHeader(standard);
    Swap4Byte(h.data(), kHeaderBytes, page);
    layout.SpareBch4(page);
    if (o.m_bytes_per_word == 2) layout.SwapPagePairs(page);
}

}  // namespace ubi

template class BBMgr_UbiImageHeader<GravlinUbiRule>;

BBM_REGISTER_SCHEME("GRAVLIN UBI Style", 0xfa, "..\\BBMgr_GRAVLIN_UBI", &BBMgr_GRAVLINUBI::Construct)
