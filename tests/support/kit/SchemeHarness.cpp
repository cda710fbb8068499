/*
 * Drives a bad-block scheme through a job on simulated parts. build makes the scheme, powerUp
 * scans the parts and reports their bad blocks to it, then program and read walk the blocks and
 * record where every page buffer came from. These steps share the image window, which fillWindow
 * loads and classify compares buffers with, and the stored part pages, which later scans read
 * back. Socket sets are bit masks throughout, and the active mask is read again after scheme calls
 * because a socket can leave the job on the way.
 */
#include "SchemeHarness.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include "LM_Phapi.h"
#include "address_map.h"
#include "hw_reg.h"

namespace testkit {

BadBlockMgr::BB_SCHEME_PARAMS Geometry::params(FlashProgAPI* api) const {
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blocks = devBlocks;
    p.img_blocks = imgBlocks;
    p.pages_per_blk = pagesPerBlk;
    p.max_bad_blks = maxBadBlks;
    p.mainarea_sz_words = mainWords;
    p.spare_sz_words = spareWords;
    p.flashapi_p = api;
    p.data_width = dataWidth;
    p.die_avail_start = dieAvailStart;
    p.die_img_start = dieImgStart;
    p.die_avail_end = dieAvailEnd;
    p.die_img_end = dieImgEnd;
    p.whole_user_data_max = wholeUserDataMax;
    return p;
}

Geometry partGeometry(UL maxBadBlks) {
    Geometry g;
    g.devBlocks = 4096;
    g.imgBlocks = 4096;
    g.pagesPerBlk = 64;
    g.maxBadBlks = maxBadBlks;
    g.mainWords = 4096;
    g.spareWords = 224;
    g.dataWidth = 8;
    return g;
}

// A record is made before its pages are asked for, so a block can have one and still count as
// unwritten.
bool Layout::BlockWrite::written() const {
    for (auto& p : pages)
        if (p.kind != PageSource::None) return true;
    return false;
}

SchemeHarness::SchemeHarness(sim::Host& h, const Geometry& g)
    : host(h), geo(g), params(g.params(&h)), m_blockBuf(std::size_t(g.pagesPerBlk) * g.pageBytes()) {}

SchemeHarness::~SchemeHarness() { destroy(); }

// The mark lists go back while the scheme still exists, then the scheme is deleted if it is owned.
// Ownership returns to true for the next build.
void SchemeHarness::destroy() {
    cleanUpMarks();
    if (m_scheme && m_owned) m_scheme->DeleteObj();
    m_scheme = nullptr;
    m_owned = true;
}

// Gives the lists from GetBlocksToMarkBad back to the scheme that filled them, at most once per
// power-up. A HostError is swallowed because the destructor also comes through here.
void SchemeHarness::cleanUpMarks() {
    if (m_marksOut && m_scheme) {
        try {
            m_scheme->CleanUpGetBlocksToMarkBad(m_markCounts, m_markLists);
        } catch (const HostError&) {
        }
    }
    m_marksOut = false;
}

// The identifier reaches Construct through the host setting, so it must be set first. When a call
// after Construct raises, the result is false but the scheme object stays until the next destroy.
bool SchemeHarness::build(UL id) {
    destroy();
    m_verdictsAtStart = host.verdicts().size();
    host.setValue(BadBlockMgr::m_spec_func_BB_type, id);
    try {
        m_scheme = BadBlockMgr::Construct(&params, nullptr);
        if (!m_scheme) return false;
        m_scheme->GetBadBlockMarkOffset();
        m_scheme->Initialize();
        m_scheme->NewImageDataNotify();
        return true;
    } catch (const HostError&) {
        return false;
    }
}

// Needs a scheme from build. The bad blocks must be complete, scan result plus the scheme's own
// marks, before they are reported; the result is that of BadBlocksReadNotify, or nullopt when the
// scan fails, a report is refused or a call raises.
std::optional<int> SchemeHarness::powerUp() {
    cleanUpMarks();
    m_verdictsAtPowerUp = host.verdicts().size();
    info.assign(geo.devBlocks, 0);
    for (auto& m : marked) m.clear();
    try {
        m_scheme->ResetVariantBeforeBBScan();
        if (!scan(info)) return std::nullopt;
        // Kept before the scheme's extra marks are merged in, so that powerDown compares one plain
        // scan with another.
        m_powerUpInfo = info;

        std::vector<UC> page(geo.pageBytes(), 0xFF);
        int extra = 0;
        std::memset(m_markCounts, 0, sizeof m_markCounts);
        std::memset(m_markLists, 0, sizeof m_markLists);
        // A result of 2 means there are no lists to take or to give back. Otherwise they stay out
        // until cleanUpMarks.
        if (m_scheme->GetBlocksToMarkBad(m_markCounts, m_markLists, page.data(), &extra) != 2) {
            m_marksOut = true;
            const u16 active = LM_Phapi::ActiveDUTMaskGet();
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
                if (!(active & (1u << s)) || !m_markLists[s]) continue;
                for (int i = 0; i < m_markCounts[s]; ++i) {
                    const UL b = m_markLists[s][i];
                    if (b >= geo.devBlocks) continue;
                    // One byte per block holds a bit per socket: a block bad on sockets 0 and 2
                    // reads 0x05.
                    info[b] |= UC(1u << s);
                    marked[s].insert(b);
                }
            }
        }
        m_scheme->NewDevicesNotify();
        for (UL b = 0; b < geo.devBlocks; ++b)
            if (info[b] && m_scheme->ReportBadBlock(info[b], b) != 0) return std::nullopt;
        m_scheme->ReportBackBadBlock(info.data());
        m_scheme->PostBadBlockInfo();
        return m_scheme->BadBlocksReadNotify();
    } catch (const HostError&) {
        return std::nullopt;
    }
}

// Fills out with a socket mask per block, either from the scheme's own scan or from the injected
// bad sets. With detection 0 the scheme's style is not even asked for, and the injected sets are
// used directly.
bool SchemeHarness::scan(std::vector<UC>& out) {
    out.assign(geo.devBlocks, 0);
    tableQueries.clear();
    m_scheme->BB_InitialHandleBBMark();
    const int style = detection ? m_scheme->BB_QueryStyle() : BBMARK_DEFAULT;
    bool factory = style == BBMARK_DEFAULT;
    if (!factory) {
        const u16 active = LM_Phapi::ActiveDUTMaskGet();
        if (style == BBMARK_TABLE) scanTable(active);
        else scanPageCheck(active);
        // Read again because the scheme can drop sockets during its scan; with none left there is
        // nothing to report on.
        const u16 left = LM_Phapi::ActiveDUTMaskGet();
        if (left == 0) return false;  // "No active sockets left!"
        // A 0 here means the scheme has no usable result. Detection 1 then fails all the remaining
        // sockets, while other nonzero values fall back to the injected sets, clearing first
        // whatever the scheme left in out.
        if (m_scheme->BB_GetBadBlockInfo(out.data()) == 0) {
            if (detection == 1) {
                host.SocketFailSet(AlgorithmTypes::BB_SCAN, left, 0, 0);
                return false;
            }
            out.assign(geo.devBlocks, 0);
            factory = true;
        }
    }
    if (factory)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            for (UL b : bad[s])
                if (b < geo.devBlocks) out[b] |= UC(1u << s);
    return true;
}

// Scans again and fails the active sockets whose bad blocks differ from the scan at power-up. A
// block going from 0x01 to 0x03 gives 0x02, so only socket 1 fails. Returns that mask, 0 when
// nothing changed, or nullopt when the scan itself failed.
std::optional<u16> SchemeHarness::powerDown() {
    std::vector<UC> again;
    try {
        if (!scan(again)) return std::nullopt;
    } catch (const HostError&) {
        return std::nullopt;
    }
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    u16 changed = 0;
    for (UL b = 0; b < geo.devBlocks && b < m_powerUpInfo.size(); ++b)
        changed = u16(changed | ((m_powerUpInfo[b] ^ again[b]) & active));
    if (changed) host.SocketFailSet(AlgorithmTypes::READ, changed, 0, 0);
    return changed;
}

// A stored page is returned as it stands. One never stored reads as erased, except that page 0 of
// an injected bad block has 0x00 in its first spare byte.
std::vector<u8> SchemeHarness::partPage(int s, UL block, UL page) const {
    const auto& part = parts[size_t(s)];
    if (auto it = part.find({block, page}); it != part.end()) return it->second;
    std::vector<u8> v(geo.pageBytes(), 0xFF);
    const UL mainBytes = geo.mainWords * (geo.dataWidth / 8);
    if (page == 0 && bad[size_t(s)].count(block) && mainBytes < v.size()) v[mainBytes] = 0x00;
    return v;
}

// Replaces the page outright, unlike keep; short input is filled up with 0xFF and long input is
// cut.
void SchemeHarness::putPage(int s, UL block, UL page, std::vector<u8> bytes) {
    bytes.resize(geo.pageBytes(), 0xFF);
    parts[size_t(s)][{block, page}] = std::move(bytes);
}

void SchemeHarness::keep(int s, UL phys, UL page, const PageSource& src) {
    if (phys >= geo.devBlocks || page >= geo.pagesPerBlk) return;
    const std::vector<u8> bytes = sourceBytes(src);
    // Programming flash only clears bits, so a second write to a page is ANDed into the first:
    // 0xF0 followed by 0x3C leaves 0x30. try_emplace does not touch a page already there.
    auto [it, fresh] = parts[size_t(s)].try_emplace({phys, page}, bytes);
    if (!fresh)
        for (std::size_t i = 0; i < bytes.size(); ++i) it->second[i] &= bytes[i];
}

std::vector<u16> SchemeHarness::busWords(int s, UL block, UL page) const {
    const std::vector<u8> bytes = partPage(s, block, page);
    const bool wide = geo.dataWidth == 16;
    std::vector<u16> w(geo.mainWords + geo.spareWords);
    // On a 16-bit part the first byte is the high half, so 0x12, 0x34 becomes 0x1234. On an 8-bit
    // part a word holds one byte and its high half is 0.
    for (std::size_t k = 0; k < w.size(); ++k) w[k] = wide ? u16((bytes[2 * k] << 8) | bytes[2 * k + 1]) : bytes[k];
    return w;
}

// Feeds the scheme the pages it asks for, one buffer per socket, until it returns 0 or its page
// count is reached. The count is asked for on every turn, so it may change as the scheme learns
// from earlier pages.
void SchemeHarness::scanTable(u16 active) {
    const u64 total = u64(geo.devBlocks) * geo.pagesPerBlk;
    std::array<std::vector<u16>, MAX_SOCKET_NUM> words;
    for (int i = 0; u64(i) < total && i < m_scheme->BB_TableGetNumPages(); ++i) {
        int block = 0, page = 0;
        m_scheme->BB_TableQueryPage(i, block, page);
        tableQueries.push_back({i, block, page});
        US* bufs[MAX_SOCKET_NUM];
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            // A negative block or page turns into a huge unsigned number, so it also fails the
            // range test and reads as all ones.
            const bool in = (active >> s) & 1 && UL(block) < geo.devBlocks && UL(page) < geo.pagesPerBlk;
            words[size_t(s)] = in ? busWords(s, UL(block), UL(page))
                                  : std::vector<u16>(geo.mainWords + geo.spareWords, 0xFFFF);
            bufs[s] = words[size_t(s)].data();
        }
        if (m_scheme->BB_TableAnalyzeResult(i, bufs) == 0) return;
    }
}

// Compares the pages the scheme names in each block with its expected words and hands back, per
// word, the mask of sockets that differ.
void SchemeHarness::scanPageCheck(u16 active) {
    const std::size_t n = geo.mainWords + geo.spareWords;
    std::vector<u16> expect(n), mask(n), result(n);
    for (UL b = 0; b < geo.devBlocks; ++b) {
        const int pages = m_scheme->BB_MarkGetNumPages(int(b));
        for (int j = 0; UL(j) < geo.pagesPerBlk && j < pages; ++j) {
            int page = 0;
            m_scheme->BB_MarkQueryPage(j, int(b), page, expect.data(), mask.data());
            std::array<std::vector<u16>, MAX_SOCKET_NUM> words;
            for (int s = 0; s < MAX_SOCKET_NUM; ++s)
                if ((active >> s) & 1) words[size_t(s)] = busWords(s, b, UL(page) < geo.pagesPerBlk ? UL(page) : 0);
            for (std::size_t k = 0; k < n; ++k) {
                u16 flags = 0;
                for (int s = 0; s < MAX_SOCKET_NUM; ++s)
                    if ((active >> s) & 1 && ((words[size_t(s)][k] ^ expect[k]) & ~mask[k]))
                        flags = u16(flags | (1u << s));
                result[k] = flags;
            }
            const int verdict = m_scheme->BB_MarkAnalyzePageResult(j, int(b), result.data());
            // Bits 8 and up of the verdict name sockets; one that is still active ends the whole
            // scan, not just this block.
            if ((verdict >> 8) & LM_Phapi::ActiveDUTMaskGet()) return;
        }
    }
}

std::optional<std::array<UL, MAX_SOCKET_NUM>> SchemeHarness::translate(UL block) {
    std::array<UL, MAX_SOCKET_NUM> phys;
    // A socket the scheme leaves alone keeps the all-ones number, which lies outside the part.
    phys.fill(~UL(0));
    try {
        m_scheme->BlockNumTranslate(block, phys.data());
    } catch (const HostError&) {
        return std::nullopt;
    }
    return phys;
}

// Mixes the four low bytes of the offset so that neighbouring blocks and pages differ: offset 0
// gives 0x5A, 0x0102 gives 0x59. Higher bits do not take part, so the pattern repeats every 4 GiB.
u8 SchemeHarness::imageByte(u64 o) { return u8(o ^ (o >> 8) ^ (o >> 16) ^ (o >> 24) ^ 0x5A); }

// Gives the same bytes as imageByte, a run at a time. A run stops at the next multiple of 256,
// where the constant part changes.
void SchemeHarness::imageBytes(u8* out, std::size_t n, u64 o) {
    // Within a run of 256 offsets the low byte counts up and the rest is one value.
    static const std::array<u8, 256> kCount = [] {
        std::array<u8, 256> t{};
        for (int i = 0; i < 256; ++i) t[size_t(i)] = u8(i);
        return t;
    }();
    while (n) {
        const std::size_t low = std::size_t(o & 0xFF), k = std::min<std::size_t>(n, 256 - low);
        const u8 high = u8(imageByte(o) ^ u8(o));
        if (k == 256) {
            // The constant sits in all eight bytes of the word, so the XOR comes out the same in
            // either byte order.
            const u64 lanes = 0x0101010101010101ull * high;
            for (std::size_t i = 0; i < 256; i += 8) {
                u64 w;
                std::memcpy(&w, &kCount[i], 8);
                w ^= lanes;
                std::memcpy(out + i, &w, 8);
            }
        } else {
            for (std::size_t i = 0; i < k; ++i) out[i] = u8(kCount[low + i] ^ high);
        }
        out += k;
        o += k;
        n -= k;
    }
}

// This is the bare pattern; editImage is not applied.
std::vector<u8> SchemeHarness::imagePage(UL block, UL page) const {
    std::vector<u8> v(geo.pageBytes());
    imageBytes(v.data(), v.size(), (u64(block) * geo.pagesPerBlk + page) * geo.pageBytes());
    return v;
}

std::vector<u8> SchemeHarness::editedImage() const {
    const std::size_t blockBytes = std::size_t(geo.pagesPerBlk) * geo.pageBytes();
    std::vector<u8> img(std::size_t(geo.imgBlocks) * blockBytes);
    for (UL b = 0; b < geo.imgBlocks; ++b) {
        u8* at = img.data() + std::size_t(b) * blockBytes;
        imageBytes(at, blockBytes, u64(b) * blockBytes);
        if (!editImage) continue;
        // The edit works on a copy of one block and must keep its size, as the copy back takes the
        // vector's own length.
        std::vector<u8> one(at, at + blockBytes);
        editImage(b, one);
        std::copy(one.begin(), one.end(), at);
    }
    return img;
}

// Loads the group of windowBlocks blocks that holds this one, aligned to a multiple of that
// number. With 8 blocks a window and a 20-block image, block 17 loads 16 to 19, and block 25 loads
// only itself.
void SchemeHarness::fillWindow(UL block) {
    const UL n = windowBlocks ? windowBlocks : 1;
    const UL first = block / n * n;
    // A window ends at the image's end (a scheme may walk past it: that block
    // then gets a window of its own).
    UL count = n;
    if (first < geo.imgBlocks) count = std::min<UL>(n, geo.imgBlocks - first);
    else count = 1;
    const UL from = first < geo.imgBlocks ? first : block;
    const std::size_t blockBytes = std::size_t(geo.pagesPerBlk) * geo.pageBytes();
    // The same window is not built twice. program and read clear m_window first, and its null data
    // pointer then forces a fresh fill.
    if (m_blockBuf.size() == count * blockBytes && m_windowFirst == from && m_window.beg_data_p) return;
    m_blockBuf.assign(count * blockBytes, 0);
    const u64 base = u64(from) * blockBytes;
    imageBytes(m_blockBuf.data(), m_blockBuf.size(), base);
    if (editImage)
        for (UL k = 0; k < count; ++k) {
            std::vector<u8> one(m_blockBuf.begin() + std::ptrdiff_t(k * blockBytes),
                                m_blockBuf.begin() + std::ptrdiff_t((k + 1) * blockBytes));
            editImage(from + k, one);
            std::copy(one.begin(), one.end(), m_blockBuf.begin() + std::ptrdiff_t(k * blockBytes));
        }
    m_windowFirst = from;
    m_window = ImagePageInfo{};
    m_window.beg_data_p = m_blockBuf.data();
    // The end pointer addresses the last byte, not the one after it.
    m_window.end_data_p = m_blockBuf.data() + m_blockBuf.size() - 1;
    m_window.beg_data_offset = UL(base);
    m_window.beg_data_offset_hi = UL(base >> 32);
    m_window.beg_sector = from;
    m_window.num_sectors = count;
}

// Tells image data from scheme data by address alone. A pointer into the window is kept as an
// offset; other buffers are copied, since the scheme may reuse them for the next page. A null
// pointer leaves the source as it was constructed.
PageSource SchemeHarness::classify(const UC* p, UL words) const {
    PageSource src;
    src.words = words;
    const UC* beg = m_blockBuf.data();
    if (!p) return src;
    if (p >= beg && p < beg + m_blockBuf.size()) {
        src.kind = PageSource::Image;
        src.imageOffset = m_window.begOffset() + u64(p - beg);
    } else {
        src.kind = PageSource::Generated;
        src.bytes.assign(p, p + std::size_t(words) * (geo.dataWidth / 8));
    }
    return src;
}

// Rebuilds a full page, with 0xFF past the words given. Image bytes come from the window loaded
// now, so this must run before the next fillWindow; bytes the window does not hold stay 0xFF.
std::vector<u8> SchemeHarness::sourceBytes(const PageSource& src) const {
    std::vector<u8> out(geo.pageBytes(), 0xFF);
    const std::size_t n = std::min<std::size_t>(out.size(), std::size_t(src.words) * (geo.dataWidth / 8));
    if (src.kind == PageSource::Generated) {
        std::copy_n(src.bytes.begin(), std::min(n, src.bytes.size()), out.begin());
    } else if (src.kind == PageSource::Image) {
        // The bytes the window holds of [imageOffset, imageOffset + n).
        const u64 from = std::max(src.imageOffset, m_window.begOffset()),
                  to = std::min(src.imageOffset + n, m_window.begOffset() + m_blockBuf.size());
        if (from < to)
            std::memcpy(out.data() + (from - src.imageOffset), m_blockBuf.data() + (from - m_window.begOffset()),
                        std::size_t(to - from));
    }
    return out;
}

namespace {
std::string raised(const char* what, UL block, UL page, const HostError& e) {
    return std::string(what) + " block " + std::to_string(block) + " page " + std::to_string(page) + ": " + e.what();
}
}  // namespace

// Walks the pre-program blocks and then the enabled image blocks, recording per socket and
// physical block what was written. A raise in a page or a translation is noted and skips just that
// page or block, but without a block count the walk ends at once.
Layout SchemeHarness::program() {
    Layout L;
    m_window = ImagePageInfo{};
    L.activeMask = LM_Phapi::ActiveDUTMaskGet();
    try {
        L.walked = m_scheme->NumBlocksProgGet();
    } catch (const HostError& e) {
        L.errors.push_back(raised("NumBlocksProgGet", 0, 0, e));
        return L;
    }
    // Enabled image blocks past the scheme's own count are noted here, as the main walk will not
    // reach them.
    for (UL b = L.walked; b < geo.imgBlocks; ++b)
        if (host.BlockEnableGet(1, b)) L.unwalked.push_back(b);
    // One block's pages, as the device algorithm writes them.
    auto walkBlock = [&](UL b, const std::array<UL, MAX_SOCKET_NUM>& phys) {
        L.translation[b] = phys;
        fillWindow(b);
        Layout::BlockWrite* rec[MAX_SOCKET_NUM] = {};
        const u16 atBlock = LM_Phapi::ActiveDUTMaskGet();
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!(atBlock & (1u << s))) continue;
            // Two logical blocks landing on one physical block leave two records, in order. The
            // pointer is used only within this walk, before the same list can grow again.
            rec[s] = &L.phys[s][phys[s]].emplace_back(Layout::BlockWrite{b, std::vector<PageSource>(geo.pagesPerBlk)});
        }
        for (UL p = 0; p < geo.pagesPerBlk; ++p) {
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
            // Cleared for every page, so a buffer the scheme does not set is not mistaken for the
            // previous page's.
            UC* buf[MAX_SOCKET_NUM] = {};
            UL words = 0;
            try {
                words = m_scheme->NumWordsProgPerPageGet(b, p);
                m_scheme->PageDataGet(b, p, mode, buf, m_window);
            } catch (const HostError& e) {
                L.errors.push_back(raised("PageDataGet", b, p, e));
                continue;
            }
            // The parts of sockets still in the job take the page, as the bus does.
            const u16 now = LM_Phapi::ActiveDUTMaskGet(), failed = failedEver();
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
                // In gang mode all sockets share buffer 0.
                const UC* d = mode == BadBlockMgr::DATA_MODE_GANG ? buf[0] : buf[s];
                if (!rec[s] || !(now & (1u << s))) continue;
                rec[s]->pages[p] = classify(d, words);
                if (rec[s]->pages[p].kind == PageSource::None) continue;
                if (failed & (1u << s)) L.afterVerdict.push_back({s, b, p});
                // The page has to be stored now, while the window still holds its image bytes.
                if (keepParts) keep(s, phys[s], p, rec[s]->pages[p]);
                landed(s, phys[s], p, rec[s]->pages[p]);
            }
        }
    };
    // The scheme's pre-program blocks first, on the physical blocks it names
    // (past the image too); the image walk then passes them by.
    std::set<UL> preProgrammed;
    try {
        for (UL i = 0; i < m_scheme->GetNumBlocksPreProg(); ++i) {
            std::array<UL, MAX_SOCKET_NUM> phys;
            phys.fill(~UL(0));
            const int b = m_scheme->GetPreProgBlock(i, phys.data());
            // A negative number names no block, and a block named twice is written once.
            if (b < 0 || preProgrammed.count(UL(b))) continue;
            preProgrammed.insert(UL(b));
            // These blocks are written even when the host has them disabled; only the enabled ones
            // count as selected.
            if (host.BlockEnableGet(1, UL(b))) L.selected.push_back(UL(b));
            walkBlock(UL(b), phys);
        }
    } catch (const HostError& e) {
        L.errors.push_back(raised("GetPreProgBlock", 0, 0, e));
    }
    for (UL b = 0; b < L.walked; ++b) {
        if (preProgrammed.count(b) || !host.BlockEnableGet(1, b)) continue;
        L.selected.push_back(b);
        std::array<UL, MAX_SOCKET_NUM> phys;
        try {
            phys.fill(~UL(0));
            m_scheme->BlockNumTranslate(b, phys.data());
        } catch (const HostError& e) {
            L.errors.push_back(raised("BlockNumTranslate", b, 0, e));
            continue;
        }
        walkBlock(b, phys);
    }
    return L;
}

// Records the buffer the scheme hands out for each page of the enabled blocks, without looking at
// the stored part pages. A page whose call raises is missing from the result, and its text goes to
// errors when the caller passed a list.
std::vector<ReadPage> SchemeHarness::read(std::vector<std::string>* errors) {
    std::vector<ReadPage> out;
    m_window = ImagePageInfo{};
    UL n = 0;
    try {
        n = m_scheme->NumBlocksReadGet();
    } catch (const HostError& e) {
        if (errors) errors->push_back(raised("NumBlocksReadGet", 0, 0, e));
        return out;
    }
    for (UL b = 0; b < n; ++b) {
        if (!host.BlockEnableGet(1, b)) continue;
        auto phys = translate(b);
        if (!phys) {
            if (errors) errors->push_back("BlockNumTranslate block " + std::to_string(b) + " raised");
            continue;
        }
        fillWindow(b);
        for (UL p = 0; p < geo.pagesPerBlk; ++p) {
            UC* d = nullptr;
            try {
                m_scheme->PageDataGetRead(b, p, d, m_window);
            } catch (const HostError& e) {
                if (errors) errors->push_back(raised("PageDataGetRead", b, p, e));
                continue;
            }
            ReadPage rp{b, p, *phys, classify(d, m_scheme->NumWordsReadPerPageGet(b, p))};
            out.push_back(std::move(rp));
        }
    }
    return out;
}

// The active sockets are bits 12 to 15 of the control register and the rest is kept: mask 0x5 on
// 0x0123 writes 0x5123.
void SchemeHarness::setActive(u16 mask) {
    const u16 ctrl = hw::read<u16>(sim::amap::kSktModeCtrl);
    hw::write<u16>(sim::amap::kSktModeCtrl, u16((ctrl & 0x0FFF) | ((mask & 0xF) << 12)));
}

void SchemeHarness::setReadSocket(int n) {
    const u16 ctrl = hw::read<u16>(sim::amap::kSktModeCtrl);
    // Bits 8 and 9 hold the socket number, so 2 sets 0x0200. Only the low two bits of n count.
    hw::write<u16>(sim::amap::kSktModeCtrl, u16((ctrl & ~0x0300u) | ((unsigned(n) & 3) << 8)));
}

// Covers verdicts since the last power-up, while failedEver goes back to build. A socket failed
// before a second power-up therefore shows only in the latter.
u16 SchemeHarness::failedMask() const {
    u16 m = 0;
    const auto& v = host.verdicts();
    for (std::size_t i = m_verdictsAtPowerUp; i < v.size(); ++i) m = u16(m | (v[i].mask & 0xF));
    return m;
}

u16 SchemeHarness::failedEver() const {
    u16 m = 0;
    const auto& v = host.verdicts();
    for (std::size_t i = m_verdictsAtStart; i < v.size(); ++i) m = u16(m | (v[i].mask & 0xF));
    return m;
}

// Turns the per-block masks round into a set per socket: info[7] = 0x05 puts block 7 in sets 0 and
// 2. Marks the scheme added at power-up are included.
BadSets SchemeHarness::listedBad() const {
    BadSets out;
    for (UL b = 0; b < info.size(); ++b)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            if (info[b] & (1u << s)) out[s].insert(b);
    return out;
}

}  // namespace testkit
