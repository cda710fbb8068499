#include "BoardHarness.h"

#include <algorithm>
#include <cstring>

#include "LM_Phapi.h"
#include "TestReset.h"
#include "address_map.h"
#include "hw_reg.h"

extern StdNandParamsPins alg_params;
extern DEVSECTORGROUPS IntPellSectorGroups[3];

namespace testkit {

BoardHarness::BoardHarness(sim::Host& h, const Geometry& g) : SchemeHarness(h, g), m_params(alg_params) {
    std::memcpy(m_groups, IntPellSectorGroups, sizeof m_groups);
}

BoardHarness::~BoardHarness() {
    destroy();  // the scheme is the algorithm's: only forget it
    m_module.reset();
    alg_params = m_params;
    std::memcpy(IntPellSectorGroups, m_groups, sizeof m_groups);
    m_board.reset();
}

void BoardHarness::useRowImage(const SchemeRow& row) { m_rowImage = row.image; }

bool BoardHarness::start(UL id) {
    m_module.reset();
    m_board.reset();
    for (auto& w : m_walkRows) w.clear();
    for (auto& a : m_again) a.clear();
    testreset::resetAll();
    m_verdictsAtStart = m_verdictsAtPowerUp = host.verdicts().size();

    const UL bpw = geo.dataWidth / 8, blockWords = geo.pagesPerBlk * (geo.mainWords + geo.spareWords);
    alg_params.dev_blocks = geo.devBlocks;
    alg_params.img_blocks = geo.imgBlocks;
    alg_params.pages_per_blk = geo.pagesPerBlk;
    alg_params.max_bad_blks = geo.maxBadBlks;
    alg_params.main_words = geo.mainWords;
    alg_params.spare_words = geo.spareWords;
    _parms.data_width = u8(geo.dataWidth);
    IntPellSectorGroups[0] = {0, blockWords, geo.devBlocks};
    IntPellSectorGroups[1] = {u64(geo.devBlocks) * blockWords, geo.mainWords + geo.spareWords, 30};

    sim::BoardConfig cfg;
    cfg.part.geo.mainBytes = geo.mainWords * bpw;
    cfg.part.geo.spareBytes = geo.spareWords * bpw;
    cfg.part.geo.pagesPerBlock = geo.pagesPerBlk;
    cfg.part.geo.blocks = geo.devBlocks;
    cfg.part.geo.busWidth = geo.dataWidth;
    if (markOffset >= 0) cfg.part.markOffset = s32(geo.mainWords * bpw) + markOffset;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        cfg.badBlocks[size_t(s)].assign(bad[size_t(s)].begin(), bad[size_t(s)].end());
    m_board = std::make_unique<sim::Board>(cfg);
    m_board->install();

    // The image's spare bytes are erased, as in an image of main data, so that
    // pages written from it carry no bad-block mark for the next scan.
    if (!editImage)
        editImage = [g = geo](UL, std::vector<u8>& bytes) {
            const std::size_t main = std::size_t(g.mainWords) * (g.dataWidth / 8);
            for (std::size_t at = 0; at + g.pageBytes() <= bytes.size(); at += g.pageBytes())
                std::fill(bytes.begin() + std::ptrdiff_t(at + main), bytes.begin() + std::ptrdiff_t(at + g.pageBytes()),
                          u8(0xFF));
        };
    if (m_rowImage)
        editImage = [base = editImage, edit = m_rowImage, g = geo](UL b, std::vector<u8>& bytes) {
            base(b, bytes);
            edit(g, b, bytes);
        };
    m_rowImage = nullptr;
    image = editedImage();
    host.setImage(image);
    host.setJobInfo(18, std::to_string(image.size()));
    host.setJobType(1);
    host.setValue(BadBlockMgr::m_spec_func_BB_type, id);
    // The image's blocks, less those the row's job leaves out.
    std::vector<bool> keep(geo.imgBlocks);
    for (UL b = 0; b < geo.imgBlocks; ++b) keep[b] = host.selected(1, b);
    host.selectDefault(1, false);
    for (UL b = 0; b < geo.imgBlocks; ++b) host.select(1, b, keep[b]);
    m_board->attachHost(host);
    hw::write<u16>(sim::amap::kSktModeCtrl, u16(0xF << 12));
    m_module = std::make_unique<ModuleDriver>();
    m_alg = m_module->handshake(&host);
    if (!m_alg) return false;
    m_nand = dynamic_cast<StdNand*>(m_alg);
    if (!host.callVoid([&] { m_alg->Initialize(); }) || !m_nand || !m_nand->m_bb_mgr_p) return false;
    adopt(m_nand->m_bb_mgr_p);
    return true;
}

std::optional<int> BoardHarness::powerUp() {
    m_verdictsAtPowerUp = host.verdicts().size();
    if (!host.callVoid([&] { m_alg->PowerUp(); })) return std::nullopt;
    info.assign(m_nand->m_PrimaryBadBlockInfo_p, m_nand->m_PrimaryBadBlockInfo_p + geo.devBlocks);
    return 0;
}

void BoardHarness::window(ImagePageInfo& w, u8* base, UL first, UL count) const {
    const u64 blockBytes = u64(geo.pagesPerBlk) * geo.pageBytes(), off = u64(first) * blockBytes;
    w = ImagePageInfo{};
    w.beg_data_p = base + off;
    w.end_data_p = base + off + count * blockBytes - 1;
    w.beg_data_offset = UL(off);
    w.beg_data_offset_hi = UL(off >> 32);
    w.beg_sector = first;
    w.num_sectors = count;
    w.data_src_type = 1;
}

void BoardHarness::runJob(std::vector<std::string>& faults) {
    auto* paged = static_cast<AlgImagePaging*>(static_cast<FlashAlg64*>(m_alg));
    auto last = [&] {
        if (host.errors().empty()) return std::string();
        const auto& e = host.errors().back();
        return " (error " + std::to_string(e.code) + ": " + e.message + ")";
    };
    host.setStep(0);
    if (host.call([&] { return m_alg->Erase(); }) != 0) faults.push_back("erase failed" + last());
    if (host.call([&] { return m_alg->BlankCheck(); }) != 0) faults.push_back("blank check failed" + last());
    const UL n = windowBlocks ? windowBlocks : 1;
    for (u32 step : {3u, 10u}) {
        host.setStep(step);
        for (UL first = 0; first < geo.imgBlocks; first += n) {
            ImagePageInfo w;
            window(w, image.data(), first, std::min(n, geo.imgBlocks - first));
            const auto r = host.call([&] { return step == 3 ? paged->Program(w) : paged->Verify(w); });
            if (r != 0) {
                faults.push_back(std::string(step == 3 ? "program" : "verify") + " failed at window " +
                                 std::to_string(first) + last());
                break;
            }
            if (!LM_Phapi::ActiveDUTMaskGet()) break;
        }
    }
}

std::vector<u8> BoardHarness::readJob(int s, std::vector<std::string>& faults) {
    auto* paged = static_cast<AlgImagePaging*>(static_cast<FlashAlg64*>(m_alg));
    std::vector<u8> buf(image.size(), 0xA5);
    const u16 ctrl = hw::read<u16>(sim::amap::kSktModeCtrl);
    hw::write<u16>(sim::amap::kSktModeCtrl, u16((ctrl & ~0x0300u) | (u16(s) << 8)));
    host.setStep(0);
    const UL n = windowBlocks ? windowBlocks : 1;
    for (UL first = 0; first < geo.imgBlocks; first += n) {
        ImagePageInfo w;
        window(w, buf.data(), first, std::min(n, geo.imgBlocks - first));
        if (host.call([&] { return paged->Read(w); }) != 0) {
            faults.push_back("read failed at window " + std::to_string(first));
            break;
        }
    }
    hw::write<u16>(sim::amap::kSktModeCtrl, ctrl);
    return buf;
}

std::vector<u8> BoardHarness::toPart(std::vector<u8> b) const {
    if (geo.dataWidth == 16)
        for (std::size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
}

std::vector<u8> BoardHarness::partPage(int s, UL phys, UL page) const {
    return toPart(m_board->part(u32(s)).readPage(phys * geo.pagesPerBlk + page));
}

void BoardHarness::landed(int s, UL phys, UL page, const PageSource& src) {
    if (!commit || phys >= geo.devBlocks || u32(s) >= m_board->sockets()) return;
    sim::NandPart& part = m_board->part(u32(s));
    const u32 row = phys * geo.pagesPerBlk + page;
    std::vector<u8> bytes = toPart(sourceBytes(src));
    // A page programmed since its block's last erase (on the bus or by a
    // walk) takes the new bits as the part does: programming clears bits only.
    const auto walked = m_walkRows[size_t(s)].find(row);
    if (part.programCount(row) > 0 ||
        (walked != m_walkRows[size_t(s)].end() && walked->second == part.eraseCount(phys))) {
        m_again[size_t(s)].insert(row);
        const std::vector<u8> had = part.readPage(row);
        for (std::size_t i = 0; i < bytes.size() && i < had.size(); ++i) bytes[i] &= had[i];
    }
    m_walkRows[size_t(s)][row] = part.eraseCount(phys);
    part.writePage(row, bytes);
}

void BoardHarness::walkFaults(const Layout& L, const SchemeRow* row, u16 passing,
                              std::vector<std::string>& faults) const {
    const UL ppb = geo.pagesPerBlk;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(passing & (1u << s)) || u32(s) >= m_board->sockets()) continue;
        const std::string sk = "socket index " + std::to_string(s) + ": ";
        const sim::NandPart& part = m_board->part(u32(s));
        std::set<u32> named;  // rows with two writers in this walk
        for (const auto& [phys, writes] : L.phys[s]) {
            if (phys >= geo.devBlocks) continue;
            std::vector<const Layout::BlockWrite*> first(ppb, nullptr);
            std::set<std::pair<UL, UL>> pairs;  // one line per two logical blocks on this block
            for (const auto& w : writes)
                for (UL p = 0; p < w.pages.size() && p < ppb; ++p) {
                    if (w.pages[p].kind == PageSource::None) continue;
                    if (first[p]) {
                        named.insert(u32(phys * ppb + p));
                        if (pairs.emplace(first[p]->logical, w.logical).second)
                            faults.push_back(sk + "physical block " + std::to_string(phys) + " page " +
                                             std::to_string(p) + " programmed again without erase (logical " +
                                             std::to_string(first[p]->logical) + ", then logical " +
                                             std::to_string(w.logical) + ")");
                    } else {
                        first[p] = &w;
                    }
                }
            if (!part.isFactoryBad(u32(phys)) || (row && row->dataOnBadBlocks)) continue;
            for (const auto& w : writes) {
                if (phys == 0 && w.logical == 0 && row && row->dataOnBadBlock0) continue;
                for (UL p = 0; p < w.pages.size(); ++p)
                    if (w.pages[p].kind != PageSource::None) {
                        faults.push_back(sk + "factory bad block " + std::to_string(phys) + " receives " +
                                         (w.pages[p].kind == PageSource::Image ? "image data" : "a generated page") +
                                         " of logical " + std::to_string(w.logical) + " (page " + std::to_string(p) +
                                         ")");
                        break;
                    }
            }
        }
        std::set<u32> blocks;  // one line per block
        for (u32 r : m_again[size_t(s)])
            if (!named.count(r) && blocks.insert(r / ppb).second)
                faults.push_back(sk + "physical block " + std::to_string(r / ppb) + " page " + std::to_string(r % ppb) +
                                 " programmed again without erase (it was programmed before the walk)");
    }
}

std::vector<std::string> BoardHarness::checkParts(const Layout& L, const SchemeRow* row) {
    std::vector<std::string> faults;
    const BadSets listed = listedBad();
    const u16 failed = failedMask();
    walkFaults(L, row, u16(L.activeMask & ~failed), faults);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((failed & (1u << s)) || !(L.activeMask & (1u << s))) continue;
        std::map<UL, std::vector<const PageSource*>> want;  // physical -> page sources
        std::map<UL, bool> onDieEcc;                        // physical -> written with the part's on-die ECC on
        for (const auto& [phys, writes] : L.phys[s]) {
            if (phys >= geo.devBlocks) continue;
            auto& pages = want[phys];
            pages.assign(geo.pagesPerBlk, nullptr);
            for (const auto& w : writes)
                for (UL p = 0; p < w.pages.size(); ++p)
                    if (w.pages[p].kind != PageSource::None) {
                        pages[p] = &w.pages[p];
                        onDieEcc[phys] = (scheme()->QueryExpOnChipECCState(int(w.logical)) >> s) & 1;
                    }
        }
        const sim::NandPart& part = m_board->part(u32(s));
        for (UL b = 0; b < geo.devBlocks; ++b) {
            if (listed[s].count(b) || part.isFactoryBad(b)) continue;
            auto it = want.find(b);
            for (UL p = 0; p < geo.pagesPerBlk; ++p) {
                const PageSource* src = it == want.end() ? nullptr : it->second[p];
                const u32 row = b * geo.pagesPerBlk + p;
                bool same = true;
                if (!src) {
                    same = part.page(row) == nullptr;  // the part stores written pages only
                } else {
                    const std::vector<u8> got = partPage(s, b, p);
                    if (src->kind == PageSource::Image) {
                        // With on-die ECC on the part keeps its parity in the spare area:
                        // the main area is the image's.
                        const std::size_t n = onDieEcc[b] ? std::size_t(geo.mainWords) * (geo.dataWidth / 8)
                                                          : std::size_t(src->words) * (geo.dataWidth / 8);
                        const std::size_t m = std::min(n, got.size());
                        same = m == 0 || (src->imageOffset + m <= image.size() &&
                                          std::memcmp(got.data(), image.data() + src->imageOffset, m) == 0);
                    } else {
                        same = std::equal(src->bytes.begin(), src->bytes.end(), got.begin());
                    }
                }
                if (!same)
                    faults.push_back("socket index " + std::to_string(s) + ": physical block " + std::to_string(b) +
                                     " page " + std::to_string(p) +
                                     (src ? " does not hold the page the scheme placed there" : " is not erased"));
            }
        }
    }
    return faults;
}

std::vector<std::string> BoardHarness::walkAndCheck(const SchemeRow& row, Layout& L) {
    for (auto& a : m_again) a.clear();
    L = program();
    std::vector<std::string> faults = checkLayout(*this, L, row);
    for (auto& f : checkParts(L, &row)) faults.push_back(std::move(f));
    // A read takes one socket: each socket in the job in turn.
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s))) continue;
        setReadSocket(s);
        std::vector<std::string> errors;
        const auto pages = read(&errors);
        for (auto& e : errors) faults.push_back("read: " + e);
        for (auto& f : checkRead(*this, L, pages, s, &row)) faults.push_back(std::move(f));
    }
    setReadSocket(0);
    return faults;
}

}  // namespace testkit
