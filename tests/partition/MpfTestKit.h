// Shared helpers of the multiple-partition tests: partition settings, an
// independent model of where a partition's image blocks belong, and access to
// a scheme's partition engine.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "BBMgr_GenericMPF.h"
#include "LayoutChecker.h"
#include "ose_sim.h"
#include "partition/BBMgr_MPF_IECC.h"
#include "partition/BBMgr_QualcommMPF.h"
#include "partition/BBMgr_SkipMPF_MLC.h"
#include "partition/BBMgr_Skip_MixedECC.h"
#include "partition/BBMgr_TovennaMPF_V2.h"
#include "ose_sim.h"

namespace mpftest {

constexpr UL kNone = 0xFFFFFFFFu;

struct Part {
    UL start, end, length;
};

// Partitions 1.. as given, the rest of the `count` not used; with
// `attributes`, "QMP Partition N Attribute" too (all ones past the list).
inline void setParts(sim::Host& host, const std::vector<Part>& parts, UL count = 16,
                     const std::vector<UL>& attributes = {}) {
    for (UL n = 1; n <= count; ++n) {
        const std::string p = "QMP Partition " + std::to_string(n);
        const Part q = n <= parts.size() ? parts[n - 1] : Part{kNone, kNone, 0};
        host.setValue(p + " Start", q.start);
        host.setValue(p + " End", q.end);
        host.setValue(p + " Length", q.length);
        if (!attributes.empty()) host.setValue(p + " Attribute", n <= attributes.size() ? attributes[n - 1] : kNone);
    }
}

// Destroys the harness's scheme: its destructor traces appear in the order
// given, and nothing is left with the host.
inline void expectDestroyedWithTraces(testkit::SchemeHarness& h, std::initializer_list<const char*> traces) {
    ose::DebugChannel::instance().clear();
    h.destroy();
    const std::string text = ose::DebugChannel::instance().text();
    std::size_t at = 0;
    for (const char* t : traces) {
        at = text.find(t, at);
        ASSERT_NE(at, std::string::npos) << t;
    }
    EXPECT_EQ(h.host.liveAllocations(), 0u);
}

// The partition engine of a scheme among S..., or null.
template <class... S>
PartitionEngine* engineAmong(BadBlockMgr* b) {
    PartitionEngine* e = nullptr;
    ((e = e ? e : dynamic_cast<S*>(b) ? &dynamic_cast<S*>(b)->m_mpf : nullptr), ...);
    return e;
}

// The j-th good block at or after `start` (counting the first as 0), by
// walking the blocks one by one; kNone when there is none below `dev`.
inline UL goodBlock(const std::set<UL>& bad, UL start, UL j, UL dev) {
    for (UL b = start; b < dev; ++b) {
        if (bad.count(b)) continue;
        if (j-- == 0) return b;
    }
    return kNone;
}

// What schemes with one layout must agree on after power-up: the
// translation of `blocks`, the program selection of every block, the failed
// sockets and the first `marks` codes of the mark descriptor.
inline std::vector<UL> layoutPrint(testkit::SchemeHarness& h, const sim::Host& host, std::initializer_list<UL> blocks,
                                   UL marks) {
    std::vector<UL> out;
    for (UL b : blocks) {
        const auto t = *h.translate(b);
        out.insert(out.end(), t.begin(), t.end());
    }
    for (UL b = 0; b < h.geo.devBlocks; ++b) out.push_back(host.selected(1, b));
    out.push_back(h.failedMask());
    if (const US* d = marks ? h.scheme()->GetSpecialBBmark() : nullptr) out.insert(out.end(), d, d + marks);
    return out;
}

// The part of this system with two pages a block (the page count does not
// enter the layouts; it keeps the walks short).
inline testkit::Geometry part4096(UL maxBad = 40) {
    testkit::Geometry g = testkit::partGeometry(maxBad);
    g.pagesPerBlk = 2;
    return g;
}

// 64 blocks of the given page shape.
inline testkit::Geometry small(UL mainWords, UL spareWords, UC width, UL pages = 4) {
    testkit::Geometry g;
    g.devBlocks = g.imgBlocks = 64;
    g.mainWords = mainWords;
    g.spareWords = spareWords;
    g.dataWidth = width;
    g.pagesPerBlk = pages;
    return g;
}

// The scheme's descriptor: `entries` codes, the end code last, 0 but for `marks`.
inline void expectDescriptor(BadBlockMgr& scheme, UL entries, const std::vector<std::pair<UL, US>>& marks) {
    std::vector<US> want(entries, 0);
    want.back() = 15;
    for (auto [i, code] : marks) want[i] = code;
    const US* d = scheme.GetSpecialBBmark();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::vector<US>(d, d + entries), want);
}

// The registry's display name and file text of scheme `id`.
inline void expectRegistryRow(UL id, const char* name, const char* file) {
    BadBlockMgr::BBQueryFunc q = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(int(id), &q)) << name;
    void* a = nullptr;
    ASSERT_TRUE(q(BadBlockMgr::BBQ_NAME, &a));
    EXPECT_STREQ(static_cast<const char*>(a), name);
    ASSERT_TRUE(q(BadBlockMgr::BBQ_FILE_NAME, &a));
    EXPECT_STREQ(static_cast<const char*>(a), file);
}

// Destroying the harness's scheme traces `dtor` before `base`'s trace and
// returns every host allocation.
inline void expectDestroyed(testkit::SchemeHarness& h, const char* dtor, const char* base = "BBMgr_Qualcomm: dtor\n") {
    expectDestroyedWithTraces(h, {dtor, base});
}

// Page 0 of a logical block as the program walk handed it to socket s, or null.
inline const testkit::PageSource* page0(const testkit::Layout& L, int s, UL logical) {
    const auto t = L.translation.find(logical);
    if (t == L.translation.end()) return nullptr;
    const auto it = L.phys[size_t(s)].find(t->second[size_t(s)]);
    if (it == L.phys[size_t(s)].end()) return nullptr;
    for (const auto& w : it->second)
        if (w.logical == logical && !w.pages.empty()) return &w.pages[0];
    return nullptr;
}

inline PartitionEngine& engine(testkit::SchemeHarness& h, UL id) {
    if (id == 0x74 || id == 0x72) return static_cast<BBMgr_GenericMPF*>(h.scheme())->m_mpf;
    if (id == 0x101) return static_cast<BBMgr_MPF_IECC*>(h.scheme())->m_mpf;
    if (id == 0x103) return static_cast<BBMgr_Skip_MixedECC*>(h.scheme())->m_mpf;
    if (id == 0x99) return static_cast<BBMgr_SkipMPF_MLC*>(h.scheme())->m_mpf;
    if (id == 0xdd) return static_cast<BBMgr_TovennaMPF_V2*>(h.scheme())->m_mpf;
    return static_cast<BBMgr_QualcommMPF*>(h.scheme())->m_mpf;
}

}  // namespace mpftest
