#include "BBMgr_Skip_KZ_BBT_MPF_V3.h"

#include <cstdio>
#include <cstring>

#include "BchHostFaces.h"
#include "MtdBbtPage.h"
#include "TableBlocks.h"
#include "dbg.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_KZ_BBT_MPF_V3";
constexpr const char* kTool = "STM NAND Tools (0.6.2)";
int alg_debug = 0;

skipbbt::Rule rule() {
    skipbbt::Rule r;
    r.file = kFile;
    r.dtorTrace = "BBMgr_Skip_KZ_BBT_MPF_V3: dtor\n";
    r.partitions = 256;
    r.commitOnce = true;
    r.overflowAddress = 0x55AA;
    return r;
}

bool BeginsWith(const UC* page, const UC* sig) { return page && std::memcmp(page, sig, 4) == 0; }
}  // namespace

BBMgr_Skip_KZ_BBT_MPF_V3::BBMgr_Skip_KZ_BBT_MPF_V3(BBM_CTOR_PARAMS)
    : SkipBbtMpf(BBM_CTOR_ARGS, rule()), m_PageDataCount(0) {
    // The header lies in page 63 of a table block.
    if (mainWords == 2048 && pagesPerBlk > kHeaderPage) m_BadBlkmarkOffset = 48;
    else Raise(553, __LINE__, kFile, "Not supported NAND GEOMETRY ");
}

u64 BBMgr_Skip_KZ_BBT_MPF_V3::WorkSpaceNeed() const { return tableblocks::GeometryBytes(*this, 0, 16); }

void BBMgr_Skip_KZ_BBT_MPF_V3::AfterBaseInitialize() {
    alg_debug = 1;
    std::snprintf(m_MsgBuf, sizeof m_MsgBuf, "Generic MPF256 BCH18 BBT was built on %s %s    dbg:%d", __DATE__,
                  __TIME__, alg_debug);
    m_flashapi_p->EvtLogPost(m_MsgBuf);
}

void BBMgr_Skip_KZ_BBT_MPF_V3::ClearWorkSpace() {
    if (!m_WorkSpace) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (UL n = 0; n < 4; ++n) {
            UC* page = AreaPage(s, n);
            std::memset(page, 0xFF, m_PageBytes);
            if (n % 2 == 0) std::memset(page, 0x00, 84);
        }
}

void BBMgr_Skip_KZ_BBT_MPF_V3::BuildImages() {
    if (!m_WorkSpace) return;
    ClearWorkSpace();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        skipbbt::PutHeaderPage(AreaPage(s, 0), m_PageBytes, MtdBbtPage::COPY_MAIN, kTool);
        skipbbt::PutHeaderPage(AreaPage(s, 2), m_PageBytes, MtdBbtPage::COPY_MIRROR, kTool);
        PutMap(s, AreaPage(s, 1));
        PutMap(s, AreaPage(s, 3));
        for (UL n = 0; n < 4; ++n)
            if (!Bch18Ecc1k::GenEccReConstruct(m_flashapi_p, AreaPage(s, n)))
                return Raise(553, __LINE__, kFile, "Malloc is not successful.");
    }
}

void BBMgr_Skip_KZ_BBT_MPF_V3::TraceBad(int s, UL j, UL k, US word) {
    dbgprintf(" Marking Block Into table %x %d %x %x %x\n", unsigned(j), int(4 * j + k), unsigned(word),
              unsigned((word >> (2 * k)) & 3), unsigned(s));
}

void BBMgr_Skip_KZ_BBT_MPF_V3::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    // The image's page on every socket where the block has a physical block.
    m_engine.PageDataGet(block, page, mode, buf, impi);
    if (block + 2 < m_dev_blocks) return;
    ++m_PageDataCount;
    if (page != 0 && page != kHeaderPage) return;  // the image's own data
    const bool main = block == m_dev_blocks - 1;
    auto trace = [&](const char* fmt) {
        UC b[4] = {};
        if (buf[0]) std::memcpy(b, buf[0], 4);
        Postf(fmt, int(m_PageDataCount), int(block), int(page), b[0], b[1], b[2], b[3]);
    };
    const char* line;
    if (page == 0) {
        line = main ? "PageDataGet->Adding  Bbt table  %d %d %d   %x %x %x %x \n"
                    : "PageDataGet->Adding  tbB table  %d %d %d   %x %x %x %x \n";
        trace(line);
    } else {
        const bool erased = buf[0] && buf[0][0] == 0xFF;
        line = main ? (erased ? "PageDataGet->Adding  1-Signature table %d %d %d   %x %x %x %x \n"
                              : "PageDataGet->Pre-exiting 1-Signature table %d %d %d   %x %x %x %x \n")
                    : (erased ? "PageDataGet->Adding 2-Signature table %d %d %d   %x %x %x %x \n"
                              : "PageDataGet-Pre-exiting 2-Signature table %d %d %d   %x %x %x %x \n");
    }
    const UC* sig = main ? MtdBbtPage::kMainSignature : MtdBbtPage::kMirrorSignature;
    const u16 active = Active();
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s)) || !buf[s]) continue;
        if (page == 0) buf[s] = AreaPage(s, 1);
        else if (!BeginsWith(buf[s], sig)) buf[s] = AreaPage(s, main ? 0 : 2);  // an image header is kept
    }
    trace(line);
}

int BBMgr_Skip_KZ_BBT_MPF_V3::GetPreProgBlock(UL /*index*/, UL* phys) {
    BlockNumTranslate(m_dev_blocks - 1, phys);
    dbgprintf("Block #  to PreProgram (BB-table) is: %d %d \n", int(m_dev_blocks - 1), int(phys[0]));
    return int(m_dev_blocks - 1);
}

int BBMgr_Skip_KZ_BBT_MPF_V3::BB_TableQueryPage(int index, int& block, int& page) {
    // The main copy lies in the highest good block: the top blocks are
    // searched, the header page first.
    static constexpr UL kPages[] = {kHeaderPage, 0};
    return TableReadback::QueryTopPage(m_dev_blocks, UL(BB_TableGetNumPages()) / 2, kPages, index, block, page);
}

int BBMgr_Skip_KZ_BBT_MPF_V3::BB_TableAnalyzeResult(int index, US** data) {
    if (index >= 0 && index < 10) Postf("- Searching BBTABLE pageindex:  %d %x", index, unsigned(m_mainarea_sz_words));
    if (index < 0 || index > 19) return 0;
    if (index >= BB_TableGetNumPages()) return EachSocketToRead(data, [](int, const US*) {});
    const UL block = TableReadback::TopBlock(m_dev_blocks, 2, index);
    return EachSocketToRead(data, [&](int s, const US* w) {
        if (index % 2 == 0) {
            // The header of this block: its table page follows.
            m_MainSigFound[s] = EntriesAre(w, MtdBbtPage::kMainSignature) ? 1 : 0;
            if (m_MainSigFound[s]) dbgprintf("This BBT Header is found pageindex = %d, dut = %d: in\n", index, s);
        } else if (m_MainSigFound[s]) {
            Postf("BB-Header & Signature was found in device: %d  block: %d  index: %d, using it...", 4 - s, int(block),
                  index);
            DecodeMap(s, w);
            m_readback.Found(s, block, index);
        }
    });
}

BBM_REGISTER_SCHEME("Generic MPF256 BCH18 BBT", 0x14F, kFile, &BBMgr_Skip_KZ_BBT_MPF_V3::Construct)
