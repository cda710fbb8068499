/*
 * Extends SkipBbtMpf so that the whole part is programmed: table copies in the two highest logical
 * blocks, tagged image blocks, and tag pages elsewhere. AfterTableSelect saves the host's block
 * selection before enabling every block, and ImageBlock uses that record to tell image data from
 * filler. MoreMaps gives the filler blocks physical places, and PageDataGet chooses the data by
 * block kind. On read-back the table page itself carries the signature, so one page per block is
 * enough.
 */
#include "BBMgr_Skip_BBT_MPF_RW48ECC_HCC.h"

#include <cstring>

#include "MtdBbtPage.h"
#include "TableBlocks.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Spare area size in data file"};

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_BBT_MPF_RW48ECC_HCC";
constexpr UL kNone = PartitionEngine::kAllOnes;

skipbbt::Rule rule() {
    skipbbt::Rule r;
    r.file = kFile;
    r.dtorTrace = "BBMgr_Skip_BBT_MPF_RW48ECC_HCC: dtor\n";
    r.lastFour = "Reject NAND as more than 2 blocks are bad, for BBT!";
    r.coded = false;
    return r;
}
}  // namespace

BBMgr_Skip_BBT_MPF_RW48ECC_HCC::BBMgr_Skip_BBT_MPF_RW48ECC_HCC(BBM_CTOR_PARAMS)
    : SkipBbtMpf(BBM_CTOR_ARGS, rule()), m_HostSelected_p(nullptr), m_SigReadOffset(0), m_tagged(*this, kFile) {}

BBMgr_Skip_BBT_MPF_RW48ECC_HCC::~BBMgr_Skip_BBT_MPF_RW48ECC_HCC() {
    if (m_HostSelected_p) m_flashapi_p->MemFree(m_HostSelected_p);
    m_HostSelected_p = nullptr;
}

// Eight block images hold the main and mirror copies of the sockets, and the extra page behind
// them is the one TagPage returns.
u64 BBMgr_Skip_BBT_MPF_RW48ECC_HCC::WorkSpaceNeed() const { return tableblocks::GeometryBytes(*this, 8, 1); }

void BBMgr_Skip_BBT_MPF_RW48ECC_HCC::MoreSettings() {
    UL spare = 0;
    SFValueGetPrivate("Spare area size in data file", &spare, __LINE__, kFile);
    // On read-back the signature is looked for behind the main area plus the spare size given for
    // the data file, not at the offset BuildImages writes to.
    m_SigReadOffset = m_MainBytes + spare;
    m_tagged.Get(0, m_PageBytes, __LINE__, "Malloc is not successful.");
}

void BBMgr_Skip_BBT_MPF_RW48ECC_HCC::AfterTableSelect() {
    if (!m_HostSelected_p) m_HostSelected_p = static_cast<UC*>(m_flashapi_p->MemAlloc(m_dev_blocks));
    if (!m_HostSelected_p) return Raise(553, __LINE__, kFile, "Malloc is not successful.");
    for (UL j = 0; j < m_dev_blocks; ++j) {
        // The host's choice must be saved before the block is enabled, because afterwards it can
        // no longer be told from the blocks added here.
        m_HostSelected_p[j] = UC(m_flashapi_p->BlockEnableGet(1, j) != 0);
        if (!m_HostSelected_p[j]) m_flashapi_p->BlockEnableSet(1, j, 1);
    }
    m_flashapi_p->BlockEnableCommit();
}

bool BBMgr_Skip_BBT_MPF_RW48ECC_HCC::ImageBlock(UL b) const {
    return m_HostSelected_p && m_HostSelected_p[b] && b + 2 < m_dev_blocks;
}

void BBMgr_Skip_BBT_MPF_RW48ECC_HCC::MoreMaps() {
    const UL dev = m_dev_blocks;
    UL lastEnd = kNone;
    for (UL p = 0; p < m_engine.Count(); ++p)
        if (IsPartitionUsed(p)) lastEnd = m_engine.m_PartEnd[p];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL* map = m_engine.m_dwBlockMap[s];
        if (!map) continue;
        const UL main = map[dev - 1], mirror = map[dev - 2];
        // No block but a table block goes onto a table block or a listed bad block.
        auto own = [&](UL q) { return q == main || q == mirror || Listed(s, q) ? kNone : q; };
        // The spare blocks of each partition, after the physical block of its last image block.
        for (UL p = 0; p < m_engine.Count(); ++p) {
            if (!IsPartitionUsed(p)) continue;
            // The sum is formed in 64 bits so that a large start and length cannot wrap. A
            // partition whose image fills it completely has no spare blocks and is passed over
            // below.
            const u64 first = u64(m_engine.m_PartStart[p]) + m_engine.m_PartLength[p], end = m_engine.m_PartEnd[p];
            if (first == 0 || first > end) continue;
            const UL base = map[first - 1];
            for (u64 e = first; e <= end && e + 2 < dev; ++e) {
                // Spare blocks follow the last image block one by one. For a partition from 100 to
                // 119 with 10 image blocks, the last at physical 111, block 110 goes to 112 and
                // 117 to 119; 118 would reach 120, past the end, and stays unmapped. Listed bad
                // blocks leave a gap here instead of shifting the rest.
                const u64 h = u64(base) + (e - first) + 1;
                map[e] = base == kNone || h > end ? kNone : own(UL(h));
            }
        }
        // The tail after the last partition, in place; blocks device - 4 and
        // - 3 too, unless a partition holds them (its blocks are mapped).
        for (u64 m = u64(lastEnd) + 1; lastEnd != kNone && m + 4 < dev; ++m) map[m] = own(UL(m));
        // On a part of fewer than four blocks the subtraction wraps to a huge number, which the
        // test against the device size drops.
        for (UL m : {dev - 3, dev - 4})
            if (m < dev && (lastEnd == kNone || m > lastEnd)) map[m] = own(m);
    }
}

void BBMgr_Skip_BBT_MPF_RW48ECC_HCC::BuildImages() {
    if (!m_WorkSpace) return;
    ClearWorkSpace();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* main = MainImage(s);
        PutMap(s, main);
        std::memcpy(main + m_MainBytes + 12, MtdBbtPage::kMainSignature, 4);
        main[m_MainBytes + 16] = MtdBbtPage::kVersion;
        // The mirror is copied after the map and version are in place, so it differs from the main
        // copy just in its four signature bytes.
        std::memcpy(MirrorImage(s), main, m_BlockBytes);
        std::memcpy(MirrorImage(s) + m_MainBytes + 12, MtdBbtPage::kMirrorSignature, 4);
    }
    // The tag uses the same spare offset as the table signature, so a page 0 carries one or the
    // other.
    std::memcpy(TagPage() + m_MainBytes + 12, kTag, sizeof kTag);
}

void BBMgr_Skip_BBT_MPF_RW48ECC_HCC::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    if (block + 2 >= m_dev_blocks) return HandOutTableImages(block, page, mode, buf);
    if (ImageBlock(block)) {
        if (page == 0 && buf[0]) {
            // A copy of the image's page: the host's image stays as it is.
            UC* tagged = m_tagged.CopyOf(0, buf[0], m_PageBytes);
            if (!tagged) return Raise(553, __LINE__, kFile, "Malloc is not successful.");
            std::memcpy(tagged + m_MainBytes + 12, kTag, sizeof kTag);
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = tagged;
        }
        return m_engine.WithholdUnmapped(block, mode, buf);
    }
    // The remaining blocks hold no image data: page 0 gets the tag page on sockets where the block
    // is mapped, and the other pages get null buffers.
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = page == 0 && Map(s, block) != kNone ? TagPage() : nullptr;
}

// BB_TableGetNumPages announces eight pages, but indexes above 3 are declined here, since each of
// the last four blocks has one page to read.
int BBMgr_Skip_BBT_MPF_RW48ECC_HCC::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || index > 3) return 0;
    block = int(m_dev_blocks) - 1 - index;
    page = 0;
    return 1;
}

int BBMgr_Skip_BBT_MPF_RW48ECC_HCC::BB_TableAnalyzeResult(int index, US** data) {
    if (index < 0 || index > 3) return 0;
    return EachSocketToRead(data, [&](int s, const US* w) {
        // No signature lies beyond the page.
        const US* sig = u64(m_SigReadOffset) + 4 <= m_page_sz_words ? w + m_SigReadOffset : nullptr;
        if (sig && EntriesAre(sig, MtdBbtPage::kMainSignature, true)) m_MainSigFound[s] = 1;
        if (sig && EntriesAre(sig, MtdBbtPage::kMirrorSignature, true)) m_MirrorSigFound[s] = 1;
        // A page without either signature is not decoded unless an earlier page has already set
        // one of the socket's flags.
        if (!m_MainSigFound[s] && !m_MirrorSigFound[s]) return;
        DecodeMap(s, w);
        m_readback.Found(s, m_dev_blocks - 1 - UL(index), index);
    });
}

BBM_REGISTER_SCHEME("Skip BBT MPF RW48ECC HCC", 0x143, kFile, &BBMgr_Skip_BBT_MPF_RW48ECC_HCC::Construct)
