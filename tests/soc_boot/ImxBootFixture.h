// The fixture of the i.MX boot-area scheme suites: the scheme built over its
// row's settings and image with the test's partitions (each selected over its
// Length), the test's further settings (`more`) and image edit (`edit`); the
// read-back helpers the DBBT schemes share.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../partition/MpfTestKit.h"
#include "ImxDbbtRows.h"
#include "soc_boot/ImxBootArea.h"

namespace imxtest {

template <class Scheme = ImxBootArea>
class ImxBootFixture : public testkit::SchemeFixture {
public:
    using Settings = std::function<void(sim::Host&, const testkit::Geometry&)>;
    using Image = std::function<void(const testkit::Geometry&, UL, std::vector<u8>&)>;

protected:
    // `settings` and `image`: the row's (scheme `id`).
    ImxBootFixture(UL id, Settings settings, Image image) { use(id, std::move(settings), std::move(image)); }
    ImxBootFixture() = default;
    void use(UL id, Settings settings, Image image) {
        m_id = id;
        m_settings = std::move(settings);
        m_image = std::move(image);
    }

    void SetUp() override { testkit::SchemeHarness::setActive(0xF); }
    // The row's settings, `parts`, `more`, then the image with `edit` and the
    // scheme built (scheme `id` when given, else the row's).
    testkit::SchemeHarness& build(const testkit::Geometry& g, const std::vector<mpftest::Part>& parts, bool expectBuilt,
                                  UL id = 0) {
        testkit::SchemeHarness::setActive(0xF);
        m_settings(host, g);
        mpftest::setParts(host, parts, 16);
        if (more) more(host);
        for (UL b = 0; b < g.devBlocks; ++b) host.select(1, b, false);
        for (const mpftest::Part& p : parts)
            for (UL b = p.start; p.start != 0xFFFFFFFFu && b < p.start + p.length && b < g.devBlocks; ++b)
                host.select(1, b, true);
        testkit::SchemeHarness& hh = harness(g);
        hh.editImage = [g, this](UL block, std::vector<u8>& bytes) {
            m_image(g, block, bytes);
            if (edit) edit(block, bytes);
        };
        host.setImage(hh.editedImage());
        const bool ok = hh.build(id ? id : m_id);
        if (expectBuilt) {
            EXPECT_TRUE(ok) << lastError();
        }
        return hh;
    }
    std::string lastError() const { return host.errors().empty() ? "" : host.errors().back().message; }
    Scheme& scheme() const { return *static_cast<Scheme*>(h->scheme()); }
    static const testkit::Layout::BlockWrite* wrote(const testkit::Layout& L, int s, UL b) {
        return imxdbbt::wrote(L, s, b);
    }
    std::vector<u8> editedPage(UL b, UL p) const { return imxdbbt::editedPage(*h, b, p); }

    // ---- read-back ----
    // The factory bad blocks of the parts the read-back tests program.
    testkit::BadSets original{{{5, 30, 41}, {}, {4, 6, 60}, {12}}};
    // hh powered up over `original` and programmed, its parts kept.
    testkit::SchemeHarness& programmed(testkit::SchemeHarness& hh) {
        hh.keepParts = true;
        hh.bad = original;
        EXPECT_EQ(hh.powerUp(), 0);
        const testkit::Layout L = hh.program();
        EXPECT_TRUE(L.errors.empty()) << (L.errors.empty() ? "" : L.errors.front());
        return hh;
    }
    // Programmed parts with a fresh one (socket index 2, a bad block 9): the
    // fresh part fails at power-up with `mixedLine`.
    void expectFreshBesideReprogrammedFails(testkit::SchemeHarness& hh, const char* mixedLine) {
        hh.detection = 2;
        hh.erasePart(2);
        hh.bad[2] = {9};
        host.clearEventLog();
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0x4);
        ASSERT_TRUE(host.socketVerdict(2));
        EXPECT_EQ(host.socketVerdict(2)->address, 0x4242u);
        EXPECT_TRUE(host.logContains(mixedLine));
    }
    // Fresh parts (hh only built) take their factory marks, no DBBT.
    void expectFreshPartsTakeFactoryMarks(testkit::SchemeHarness& hh) {
        hh.bad = original;
        hh.detection = 2;
        ASSERT_EQ(hh.powerUp(), 0);
        std::vector<UC> info(64, 0);
        EXPECT_EQ(scheme().BB_GetBadBlockInfo(info.data()), 0);
        EXPECT_EQ(hh.listedBad(), original);
        EXPECT_EQ(hh.failedMask(), 0);
    }

    std::function<void(sim::Host&)> more;
    std::function<void(UL, std::vector<u8>&)> edit;

private:
    UL m_id = 0;
    Settings m_settings;
    Image m_image;
};

}  // namespace imxtest
