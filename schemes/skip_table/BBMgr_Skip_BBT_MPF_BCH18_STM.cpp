/*
 * Specialises the partition-skipping base class SkipBbtMpf with a coded table and signature page.
 * BuildImages prepares both table copies of each socket in the work space, and PageDataGet hands
 * them out for the two highest logical blocks. On read-back the signature page of a block is
 * queried before its map, because BB_TableAnalyzeResult decodes a map only for a socket whose
 * signature was seen.
 */
#include "BBMgr_Skip_BBT_MPF_BCH18_STM.h"

#include <cstring>

#include "BchHostFaces.h"
#include "MtdBbtPage.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_BBT_MPF_BCH18_STM";

skipbbt::Rule rule() {
    skipbbt::Rule r;
    r.file = kFile;
    r.dtorTrace = "BBMgr_Skip_BBT_MPF_BCH18_STM: dtor\n";
    r.bootRun = true;
    r.lastFour = "Reject NAND as more than 2 blocks are bad among blocks 4092-4095, for BBT!";
    return r;
}
}  // namespace

BBMgr_Skip_BBT_MPF_BCH18_STM::BBMgr_Skip_BBT_MPF_BCH18_STM(BBM_CTOR_PARAMS) : SkipBbtMpf(BBM_CTOR_ARGS, rule()) {}

void BBMgr_Skip_BBT_MPF_BCH18_STM::BuildImages() {
    if (!m_WorkSpace) return;
    ClearWorkSpace();
    const UL last = m_pages_per_blk - 1;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* main = MainImage(s);
        UC* mirror = MirrorImage(s);
        PutMap(s, main);
        skipbbt::PutHeaderPage(main + last * m_PageBytes, m_PageBytes, MtdBbtPage::COPY_MAIN, "STM NAND Tools (0.6.0)");
        // The mirror starts as a full copy of the main image and then gets its own signature. The
        // codes are generated last, since a signature changed afterwards would no longer match its
        // code.
        std::memcpy(mirror, main, m_BlockBytes);
        std::memcpy(mirror + last * m_PageBytes, MtdBbtPage::kMirrorSignature, 4);
        for (UC* page : {main, main + last * m_PageBytes, mirror, mirror + last * m_PageBytes})
            if (!Bch18Ecc1k::GenEccReConstruct(m_flashapi_p, page))
                return Raise(553, __LINE__, kFile, "Malloc is not successful.");
    }
}

void BBMgr_Skip_BBT_MPF_BCH18_STM::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    // Adding 2 to the block instead of subtracting from the device size keeps the unsigned
    // comparison from wrapping.
    if (block + 2 < m_dev_blocks) return m_engine.PageDataGet(block, page, mode, buf, impi);
    HandOutTableImages(block, page, mode, buf);
}

int BBMgr_Skip_BBT_MPF_BCH18_STM::BB_TableQueryPage(int index, int& block, int& page) {
    // The signature lies in the block's last page, where it is written.
    const UL pages[] = {m_pages_per_blk - 1, 0};
    return TableReadback::QueryTopPage(m_dev_blocks, 4, pages, index, block, page);
}

int BBMgr_Skip_BBT_MPF_BCH18_STM::BB_TableAnalyzeResult(int index, US** data) {
    if (index < 0 || index > 7) return 0;
    return EachSocketToRead(data, [&](int s, const US* w) {
        // Even indexes carry signature pages and odd ones maps, the order set by
        // BB_TableQueryPage. Either signature is enough to accept a map.
        if (index % 2 == 0) {
            if (EntriesAre(w, MtdBbtPage::kMainSignature)) m_MainSigFound[s] = 1;
            if (EntriesAre(w, MtdBbtPage::kMirrorSignature)) m_MirrorSigFound[s] = 1;
        } else if (m_MainSigFound[s] || m_MirrorSigFound[s]) {
            DecodeMap(s, w);
            m_readback.Found(s, TableReadback::TopBlock(m_dev_blocks, 2, index), index);
        }
    });
}

BBM_REGISTER_SCHEME("Skip BBT MPF BCH18 STM", 0x13F, kFile, &BBMgr_Skip_BBT_MPF_BCH18_STM::Construct)
