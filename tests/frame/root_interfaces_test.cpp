// Root algorithm interfaces: host hand-over, initialisation, the device
// parameter overrides and the not-supported defaults.
#include <functional>
#include <string>

#include "FlashAlg64.h"
#include "HostFixture.h"
#include "address_map.h"

using testkit::HostFixture;

namespace {

// Value-initialised, so each field not set here is zero. The tests below rely on these figures:
// 4126 comes back from GetNumSectors, and 180, 0 and 175 are the supply levels that the root
// PowerUp has to pass on.
DEVPARMS makeParms() {
    DEVPARMS p{};
    p.manufacturer_id = 0x2C;
    p.device_id = 0xA3;
    p.num_sectors = 4126;
    p.voltage_vcc = 180;
    p.voltage_vpp = 0;
    p.voltage_vih = 175;
    p.reserved1 = 0x8000;
    p.reserved2 = 0x1;
    p.reserved4 = 0xC0;
    return p;
}

// A root-view algorithm whose host interface is a plain one.
class BasicAlg : public FlashAlg {
public:
    using FlashAlg::FlashAlg;
    // The constructors are inherited, so this object is still a FlashAlg and differs only in this
    // answer. That isolates the reported interface type as the reason a host is or isn't
    // registered with LM_Phapi.
    PROG_API_TYPE_E APITypeGet() override { return PROG_API_BASIC; }
};

// googletest builds a new fixture for each test, so a table changed by overrides in one test
// starts from makeParms again in the next. Algorithms hold a pointer to parms, not a copy, and as
// locals of the test body they are gone before the fixture is.
class RootInterfaces : public HostFixture {
protected:
    DEVPARMS parms = makeParms();
    DEVPINS pins[1]{};
};

}  // namespace

// The order of the two halves matters. LM_Phapi's pointer is shared, so the plain interface must
// be tried while it is still null; once the flash algorithm has registered, the null check could
// no longer pass.
TEST_F(RootInterfaces, HandOverRegistersOnlyAFlashHostInterface) {
    BasicAlg basic(&parms, pins, nullptr);
    basic.ProgApiPtrSet(&host);
    EXPECT_EQ(basic.m_ProgAPI_p, &host);
    EXPECT_EQ(basic.m_flashapi_p, &host);
    // The object's own m_flashapi_p was set just above, while the one shared through LM_Phapi
    // stays null.
    EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);

    FlashAlg flash(&parms, pins, nullptr);
    EXPECT_EQ(flash.AlgoTypeGet(), AlgorithmTypes::ALGO_FLASH);
    EXPECT_EQ(flash.APITypeGet(), PROG_API_FLASH);
    flash.ProgApiPtrSet(&host);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, &host);
    EXPECT_EQ(LM_Phapi::m_initialized, 1);
}

TEST_F(RootInterfaces, InitialiseWithoutAHostDoesNothing) {
    FlashAlg alg(&parms, pins, nullptr);
    // The constructor writes "ZLAlgorithm Constructed" to the debug channel. Without this clear,
    // the empty-text check below would see that line instead of testing Initialize alone.
    ose::DebugChannel::instance().clear();
    alg.Initialize();
    for (auto& a : alg.m_SktAddr) {
        EXPECT_EQ(a.dev, 0u);
        EXPECT_EQ(a.gang, 0u);
    }
    EXPECT_EQ(alg.m_CmpDataAddr, 0u);
    EXPECT_EQ(alg.m_CmpMaskAddr, 0u);
    EXPECT_EQ(debugText(), "");
    EXPECT_TRUE(host.eventLog().empty());
}

TEST_F(RootInterfaces, InitialiseKeepsTheHostAddresses) {
    FlashAlg alg(&parms, pins, nullptr);
    EXPECT_TRUE(ose::DebugChannel::instance().contains("ZLAlgorithm Constructed\n"));
    alg.ProgApiPtrSet(&host);
    alg.Initialize();
    for (auto& a : alg.m_SktAddr) {
        EXPECT_EQ(a.dev, host.DevBaseAddrGet());
        EXPECT_EQ(a.gang, host.GangSktBaseAddrGet());
    }
    EXPECT_EQ(alg.m_CmpDataAddr, host.CmpDataAddrGet());
    EXPECT_EQ(alg.m_CmpMaskAddr, host.CmpMaskAddrGet());
    EXPECT_TRUE(ose::DebugChannel::instance().contains("ZLAlgorithm Initialized\n"));
    // The whole log is compared, so this also shows that no "value found" line is written when no
    // setting is present.
    EXPECT_EQ(host.eventLog(), std::vector<std::string>{"FlashAlg:Initialize()\n"});
}

// A setting is cut to the width of its field: 0x12345 loses its top digit and becomes 0x2345, and
// 0x10007 becomes 7, while the 32-bit reserved2 keeps all of 0xDEADBEEF.
TEST_F(RootInterfaces, OverridesAreTruncatedToTheFieldAndPersist) {
    host.setValue("SFSPCFY: voltage_vcc", 0x12345);
    host.setValue("SFSPCFY: reserved2", 0xDEADBEEF);
    host.setValue("SFSPCFY: reserved4", 0x00000300);
    host.setValue("SFSPCFY: device_id", 0xF1);
    host.setValue("SFSPCFY: voltage_vih_prog", 0x10000 + 7);
    // The copy has to be taken before Initialize, which writes the overrides straight into parms.
    const DEVPARMS before = parms;
    FlashAlg alg(&parms, pins, nullptr);
    alg.ProgApiPtrSet(&host);
    alg.Initialize();
    EXPECT_EQ(parms.voltage_vcc, 0x2345);
    EXPECT_EQ(parms.reserved2, 0xDEADBEEFu);
    EXPECT_EQ(parms.reserved4, 0x300u);
    EXPECT_EQ(parms.device_id, 0xF1);
    EXPECT_EQ(parms.voltage_vih_prog, 7);
    // Absent settings leave their fields alone.
    EXPECT_EQ(parms.manufacturer_id, before.manufacturer_id);
    EXPECT_EQ(parms.voltage_vih, before.voltage_vih);
    EXPECT_EQ(parms.reserved1, before.reserved1);
    EXPECT_EQ(parms.num_sectors, before.num_sectors);
    // Five settings are present, yet the "value found" line appears once, not once per setting.
    EXPECT_EQ(host.eventLog(), (std::vector<std::string>{"FlashAlg:Initialize()\n",
                                                         "FlashAlg:Initialize(), some SFSPCFY value found\n"}));
    // The table itself changed: every later reader sees the values.
    EXPECT_EQ(alg.GetDevParms()->voltage_vcc, 0x2345);
    // This object gets no host and is never initialised. It still reads the override because it
    // points at the same table.
    FlashAlg later(&parms, pins, nullptr);
    EXPECT_EQ(later.GetDevParms()->reserved2, 0xDEADBEEFu);
}

TEST_F(RootInterfaces, OverridesAreAskedForInOrder) {
    FlashAlg alg(&parms, pins, nullptr);
    alg.ProgApiPtrSet(&host);
    alg.Initialize();
    std::vector<std::string> asked;
    // rfind with position 0 can match only at the start, so it works as a prefix test. The prefix
    // is 9 characters long, hence substr(9) leaves the bare field name.
    for (auto& q : host.settingQueries())
        if (q.rfind("SFSPCFY: ", 0) == 0) asked.push_back(q.substr(9));
    // No setting is given a value here, so the list shows that each name is asked for even when
    // absent. num_sectors is not among them, so it can't be overridden this way.
    const std::vector<std::string> expect = {"manufacturer_id",  "device_id",        "voltage_vcc",
                                             "voltage_vpp",      "voltage_vih",      "voltage_ref",
                                             "reserved1",        "reserved2",        "reserved3",
                                             "reserved4",        "voltage_vcc_high", "voltage_vpp_high",
                                             "voltage_vih_high", "voltage_vcc_low",  "voltage_vpp_low",
                                             "voltage_vih_low",  "voltage_vcc_prog", "voltage_vpp_prog",
                                             "voltage_vih_prog"};
    EXPECT_EQ(asked, expect);
}

TEST_F(RootInterfaces, RootPowerSetsTheTableSupplies) {
    BasicAlg alg(&parms, pins, nullptr);
    alg.ProgApiPtrSet(&host);
    // The qualified call bypasses virtual dispatch. A plain PowerUp() would reach FlashAlg's
    // version, which raises error 33 and sets no supply.
    alg.ZLAlgorithm::PowerUp();
    alg.ZLAlgorithm::PowerDown();
    using C = sim::Host::SupplyCall;
    // The first three calls are PowerUp with the table's 180, 0 and 175; the last three are
    // PowerDown, which sets the same supplies to 0 in the same order, not reversed.
    const std::vector<C> expect = {{'c', 180, 1}, {'p', 0, 1}, {'h', 175, 1}, {'c', 0, 1}, {'p', 0, 1}, {'h', 0, 1}};
    // ASSERT rather than EXPECT, because the loop indexes both lists and must not run past a
    // shorter one.
    ASSERT_EQ(host.supplyCalls().size(), expect.size());
    for (size_t i = 0; i < expect.size(); ++i) {
        EXPECT_EQ(host.supplyCalls()[i].which, expect[i].which);
        EXPECT_EQ(host.supplyCalls()[i].level, expect[i].level);
        EXPECT_EQ(host.supplyCalls()[i].flag, expect[i].flag);
    }
}

TEST_F(RootInterfaces, UnsupportedOperationsRaiseError33WithTheirFileText) {
    DEVSECTORGROUPS groups[1]{};
    FlashAlg flash(&parms, pins, nullptr);
    FlashAlg64 alg64(&parms, pins, groups, AlgorithmTypes::ALGO_STDNAND_PAGED);
    flash.ProgApiPtrSet(&host);
    alg64.ProgApiPtrSet(&host);
    ImagePageInfo info;
    // The file text tells which class supplied the default. On the same alg64 object, Program()
    // without arguments reports the FlashAlg text, while Program(info) reports the FlashAlg64 one.
    const std::string fa = "include\\FlashAlg", fa64 = "include\\FlashAlg64";
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string file;
    };
    // The lambdas capture by reference and run only in the loop below, so flash, alg64 and info
    // must stay alive until it ends.
    const Case cases[] = {
        {"FlashAlg::PowerUp", [&] { flash.PowerUp(); }, fa},
        {"FlashAlg::IDCheck", [&] { flash.IDCheck(); }, fa},
        {"FlashAlg::Erase", [&] { flash.Erase(); }, fa},
        {"FlashAlg::ProtectBlock", [&] { flash.ProtectBlock(1); }, fa},
        {"FlashAlg64::Program()", [&] { alg64.Program(); }, fa},
        {"FlashAlg64::Verify()", [&] { alg64.Verify(); }, fa},
        {"FlashAlg64::Read()", [&] { alg64.Read(); }, fa},
        {"FlashAlg64::Program(info)", [&] { alg64.Program(info); }, fa64},
        {"FlashAlg64::Verify(info)", [&] { alg64.Verify(info); }, fa64},
        {"FlashAlg64::Read(info)", [&] { alg64.Read(info); }, fa64},
        {"FlashAlg64::VerifySecProt", [&] { alg64.VerifySecProt(); }, fa64},
        {"FlashAlg64::ReadSecProt", [&] { alg64.ReadSecProt(); }, fa64},
        {"FlashAlg64::PowerDown", [&] { alg64.PowerDown(); }, fa64},
        {"FlashAlg64::BlankCheck", [&] { alg64.BlankCheck(); }, fa64},
        {"FlashAlg64::Op2", [&] { alg64.Op2(nullptr, 0); }, fa64},
        {"FlashAlg64::EraseBlock", [&] { alg64.EraseBlock(3); }, fa64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Errors accumulate in the host across cases. Taking the count before each call proves
        // that it adds exactly one, and that back() belongs to this case.
        const size_t n = host.errors().size();
        EXPECT_FALSE(host.callVoid(c.call));
        ASSERT_EQ(host.errors().size(), n + 1);
        EXPECT_EQ(host.errors().back().code, 33u);
        EXPECT_EQ(host.errors().back().file, c.file);
        EXPECT_EQ(host.errors().back().message, "");
    }
    // Queries keep working.
    EXPECT_EQ(alg64.GetNumSectors(), 4126u);
    EXPECT_EQ(alg64.GetDevSectors(), nullptr);
    EXPECT_EQ(alg64.GetDevSectorGroups(), groups);
    EXPECT_EQ(alg64.GetDevParms64(), nullptr);
    EXPECT_EQ(alg64.AlgoTypeGet(), AlgorithmTypes::ALGO_STDNAND_PAGED);
}

TEST_F(RootInterfaces, PagingIsTheOnlyCapabilityOfTheBaseInterface) {
    FlashAlg64 alg64(&parms, pins, nullptr, AlgorithmTypes::ALGO_STDNAND_PAGED);
    // The pointer starts out non-null so that the null check below proves IsSupported wrote to it.
    // It is set again before the second query for the same reason.
    void* out = &alg64;
    EXPECT_TRUE(alg64.IsSupported(AlgorithmTypes::ALG_QUERY_PAGING, &out));
    EXPECT_EQ(out, nullptr);
    out = &alg64;
    EXPECT_FALSE(alg64.IsSupported(AlgorithmTypes::ALG_QUERY_VELOCITOR, &out));
    EXPECT_EQ(out, nullptr);
    // The out pointer is optional: the answer is still given when the caller passes none.
    EXPECT_TRUE(alg64.IsSupported(AlgorithmTypes::ALG_QUERY_PAGING, nullptr));
}

namespace {

// A paged algorithm that records its destruction.
class TracedAlg : public FlashAlg64 {
public:
    // The base constructor receives only the low 16 bits of the type, and the body then stores the
    // full word. For 0x80000005 the base sees 5, but m_AlgoType keeps the high bit that
    // AlgorithmDestruct goes by.
    TracedAlg(DEVPARMS* p, DEVPINS* pins, u32 type, int* destroyed)
        : FlashAlg64(p, pins, nullptr, AlgorithmTypes::ALGO_TYPE_E(type & 0xFFFF)), m_destroyed(destroyed) {
        m_AlgoType = type;
    }
    ~TracedAlg() override { ++*m_destroyed; }
    // Points at a counter owned by the test, so the count can still be read after the object is
    // gone.
    int* m_destroyed;
};

}  // namespace

TEST_F(RootInterfaces, DestructionFollowsTheTypeWord) {
    int destroyed = 0;
    // Type 5 in the fixed buffer: destroyed in place and popped.
    void* mem = LM_Phapi::AlignedBufGet(sizeof(TracedAlg));
    // Placement new into the fixed buffer: this memory did not come from the heap, so the object
    // must be destroyed in place and never deleted. The high bit in the type word marks that case,
    // whereas plain 5 below means a heap object.
    auto* inBuf = new (mem) TracedAlg(&parms, pins, 0x80000005u, &destroyed);
    ZLAlgorithm* root = inBuf;
    // Converting to the root base shifts the address, so AlgorithmDestruct is handed a pointer
    // that is not the start of the buffer element.
    EXPECT_NE(static_cast<void*>(root), mem);  // the host holds the root view, not the object start
    ZLAlgorithm::AlgorithmDestruct(root);
    EXPECT_EQ(destroyed, 1);
    // Running the destructor is not enough; the buffer's element must be released too, or it would
    // still count as live.
    EXPECT_EQ(LM_PhapiLiveElements(), 0);
    EXPECT_TRUE(ose::DebugChannel::instance().contains("ZLAlg Destruct: manual delete from LM_Phapi buffer\n"));

    // Types 5, 6 on the heap are deleted; types outside the known set are left alone.
    ZLAlgorithm::AlgorithmDestruct(new TracedAlg(&parms, pins, 5, &destroyed));
    ZLAlgorithm::AlgorithmDestruct(new TracedAlg(&parms, pins, 6, &destroyed));
    EXPECT_EQ(destroyed, 3);
    for (u32 type : {0u, 1u, 2u, 7u, 11u}) {
        auto* keep = new TracedAlg(&parms, pins, type, &destroyed);
        ZLAlgorithm::AlgorithmDestruct(keep);
        EXPECT_EQ(destroyed, 3) << type;
        // AlgorithmDestruct left this object alone, so the test still owns it. Deleting it raises
        // the counter to 4, and the reset to 3 keeps the check valid for the next type.
        delete keep;
        destroyed = 3;
    }
    // A null root must be accepted; returning without a crash is the whole check.
    ZLAlgorithm::AlgorithmDestruct(nullptr);
}
