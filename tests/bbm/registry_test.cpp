// The scheme registry: the self-check over every registered scheme, lookup,
// construction and its errors, the debug list, placement in the fixed buffer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "BBMgr_None.h"
#include "BBMgr_Skip.h"
#include "LayoutChecker.h"

using namespace testkit;

namespace {

// Restores the registry after a test that adds entries to it.
struct RegistryGuard {
    // The whole table is copied, not just the first count entries, because a test may overwrite an
    // existing slot as well as append new ones.
    BadBlockMgr::BBQueryFunc saved[BadBlockMgr::BBQ_MAX_ENTRIES];
    int count;
    RegistryGuard() : count(BadBlockMgr::iNumBBQEntries) {
        std::copy(std::begin(BadBlockMgr::BBQ_Ptrs), std::end(BadBlockMgr::BBQ_Ptrs), saved);
    }
    ~RegistryGuard() {
        // Runs on scope exit, so the table comes back even when a failed ASSERT leaves the test
        // early. The guard must therefore be declared before the first change to the table or the
        // count.
        std::copy(std::begin(saved), std::end(saved), BadBlockMgr::BBQ_Ptrs);
        BadBlockMgr::iNumBBQEntries = count;
    }
};

std::string answerText(BadBlockMgr::BBQueryFunc q, BadBlockMgr::BB_SUPPORT_QUERY_E what) {
    void* a = nullptr;
    // A refused question and a null answer both become the empty string, so a caller that checks
    // for non-empty text covers both.
    if (!q(what, &a) || !a) return "";
    return static_cast<const char*>(a);
}
UL answerId(BadBlockMgr::BBQueryFunc q) {
    void* a = nullptr;
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(q(BadBlockMgr::BBQ_UNIQUE_ID, &a));
    // The identifier travels in the pointer value itself, so it is cast and must not be
    // dereferenced.
    return UL(std::uintptr_t(a));
}

// Schemes that answer badly, for the error paths.
bool NoName(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    // Only the identifier is answered. Lookup by ID therefore finds this entry, and the first
    // question about its name fails.
    if (q == BadBlockMgr::BBQ_UNIQUE_ID) {
        *a = reinterpret_cast<void*>(std::uintptr_t(0x7701));
        return true;
    }
    return false;
}
bool NoFactory(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    // Name and ID are answered but the constructor is null, so this entry gets one step further
    // than NoName before it fails.
    return BadBlockMgr::AnswerBBQuery(q, a, "No factory", 0x7702, "..\\NoFactory", nullptr);
}
bool Dummy(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    return BadBlockMgr::AnswerBBQuery(q, a, "A dummy scheme of some length", 0x7703, "..\\BBMgr_Dummy_Scheme",
                                      &BBMgr_Skip::Construct);
}

// Schemes whose answers sit at the edges of the list's columns: names and
// file names around their widths, nullptr, one past the line's 511
// characters; IDs of one to eight hex digits.
struct EdgeAnswer {
    const char* name;
    UL id;
    const char* file;
};
// Must stay above kEdges and unchanged: kEdges stores pointers into this string's buffer, and
// objects in one file are initialised in the order they are written.
const std::string kLongName(600, 'n');
const EdgeAnswer kEdges[] = {
    {"", 0x0, ""},
    {nullptr, 0xF, nullptr},
    {"exactly thirty characters long", 0x10, "twenty characters.."},
    {"thirty-one characters long name", 0xABCDEF12, "twenty-one characters"},
    {kLongName.c_str(), 0x7, "..\\x"},
    {"x", 0xFFFFFFFF, kLongName.c_str()},
};
// A query function receives only the question and the answer slot, so it cannot be told which row
// to use. Making the row a template argument gives each row a function of its own that can be
// registered.
template <int K>
bool Edge(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    const EdgeAnswer& e = kEdges[K];
    return BadBlockMgr::AnswerBBQuery(q, a, e.name, e.id, e.file, &BBMgr_Skip::Construct);
}

}  // namespace

using Registry = SchemeFixture;

TEST_F(Registry, GetAllBBSchemesLinesAsPrintfFormatsThem) {
    RegistryGuard guard;
    // With the count at zero the next additions fill the table from its first slot, so the listing
    // holds just the seven entries added here.
    BadBlockMgr::iNumBBQEntries = 0;
    for (BadBlockMgr::BBQueryFunc q : {&Edge<0>, &Edge<1>, &Edge<2>, &Edge<3>, &Edge<4>, &Edge<5>})
        BadBlockMgr::AddBBScheme(q);
    BadBlockMgr::AddBBScheme(&NoName);
    std::string expected = "Registered Bad Blocking schemes are:\n";
    for (const EdgeAnswer& e : kEdges) {
        char line[512];
        // The widths are minimums: ID 0 prints as "0x 0" and 0xABCDEF12 keeps its eight digits.
        // snprintf cuts at 511 characters, so the 600-character name leaves 4 blanks and 507
        // letters, with no ID and no newline, and the next line follows directly. Null becomes ""
        // because %s must not get a null pointer.
        std::snprintf(line, sizeof line, "    %-30s\tID=0x%2X  FileName=%-20s\n", e.name ? e.name : "", unsigned(e.id),
                      e.file ? e.file : "");
        expected += line;
    }
    expected += "Error querying BadBlocking Scheme\n";
    auto& ch = ose::DebugChannel::instance();
    ch.clear();
    // The entry that cannot be queried is counted too: six edge schemes plus NoName make 7.
    EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), 7);
    EXPECT_EQ(ch.text(), expected);
}

TEST_F(Registry, EverySchemeIsWellFormedHasARowAndConstructs) {
    // With an empty registry the loop below would check nothing and still pass.
    ASSERT_GT(BadBlockMgr::iNumBBQEntries, 0);
    std::set<UL> ids;
    for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
        BadBlockMgr::BBQueryFunc q = BadBlockMgr::BBQ_Ptrs[i];
        ASSERT_NE(q, nullptr) << "entry " << i;
        const UL id = answerId(q);
        // Adds the hex identifier to each failure reported in the rest of this pass, which tells
        // one scheme's failures from another's.
        SCOPED_TRACE("scheme id 0x" + [&] {
            char t[16];
            std::snprintf(t, sizeof t, "%X", unsigned(id));
            return std::string(t);
        }());
        EXPECT_TRUE(ids.insert(id).second) << "identifier used twice";
        EXPECT_FALSE(answerText(q, BadBlockMgr::BBQ_NAME).empty());
        const std::string file = answerText(q, BadBlockMgr::BBQ_FILE_NAME);
        // rfind with position 0 can match only at the start, so this is a prefix test. The prefix
        // is three characters long, and the size check after it asks for a name behind it.
        EXPECT_EQ(file.rfind("..\\", 0), 0u) << file;
        EXPECT_GT(file.size(), 3u);
        void* ctor = nullptr;
        EXPECT_TRUE(q(BadBlockMgr::BBQ_CONSTRUCTOR, &ctor));
        EXPECT_NE(ctor, nullptr);
        // A non-null marker, so that even a null written by the query would be noticed.
        void* none = reinterpret_cast<void*>(1);
        EXPECT_FALSE(q(static_cast<BadBlockMgr::BB_SUPPORT_QUERY_E>(4), &none));
        EXPECT_EQ(none, reinterpret_cast<void*>(1)) << "an unknown question writes nothing";

        const SchemeRow* row = findRow(id);
        // ASSERT, because the row is dereferenced right below.
        ASSERT_NE(row, nullptr) << "no row in tests/support/kit/SchemeRows.cpp";
        SchemeHarness& hh = harness(row->geo);
        host.clearSettings();  // each row's own settings only, whatever the order
        // The setup is optional, and it has to run before build so that the constructor finds the
        // row's settings.
        if (row->setup) row->setup(host, row->geo);
        useRowImage(hh, *row);
        EXPECT_TRUE(hh.build(id)) << (host.errors().empty() ? "" : host.errors().back().message);
        EXPECT_TRUE(host.logContains("Bad blocking scheme = " + answerText(q, BadBlockMgr::BBQ_NAME)));
        hh.destroy();
        // Checked inside the loop, so a scheme that leaves an element or an allocation behind is
        // caught in its own pass and not blamed on the next one.
        EXPECT_EQ(LM_PhapiLiveElements(), 0);
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
    // Each registered scheme was found to have a row above, so a difference in size here points to
    // surplus rows.
    EXPECT_EQ(schemeRows().size(), ids.size()) << "a row for a scheme that is not registered";
}

TEST_F(Registry, RegistryOrderIsLinkOrder) {
    std::vector<UL> order;
    for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) order.push_back(answerId(BadBlockMgr::BBQ_Ptrs[i]));
    const std::vector<UL> framework = {0x0, 0x1, 0x6, 0x111, 0xd1, 0xb5, 0x116, 0x12b, 0x13b, 0x142, 0x149};
    // Must hold before the next line, which steps framework.size() entries into order and would
    // run past the end of a shorter list. Entries after these eleven are left open.
    ASSERT_GE(order.size(), framework.size());
    EXPECT_EQ(std::vector<UL>(order.begin(), order.begin() + long(framework.size())), framework);
}

TEST_F(Registry, IdentifiersSelectTheirSchemes) {
    // Indexed by the scheme ID below, so row 0 must belong to ID 0 and row 1 to ID 1.
    const char* dtors[][2] = {{"0", "BBMgr_None: dtor\n"}, {"1", "BBMgr_Skip: dtor\n"}};
    for (UL id : {0u, 1u}) {
        SchemeHarness& hh = harness();
        ose::DebugChannel::instance().clear();
        ASSERT_TRUE(hh.build(id));
        EXPECT_EQ(host.eventLog().back(),
                  id == 0 ? "Bad blocking scheme = None" : "Bad blocking scheme = Skip Bad Blocks");
        hh.destroy();
        EXPECT_TRUE(ose::DebugChannel::instance().contains(dtors[id][1]));
    }
    BadBlockMgr::BBQueryFunc q = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0x111, &q));
    const char* name = nullptr;
    EXPECT_TRUE(BadBlockMgr::BBSchemeGetName(q, &name));
    EXPECT_STREQ(name, "None_IgnoreBB");
    EXPECT_FALSE(BadBlockMgr::GetBBSchemeCallBack(0x5, &q));
    // q still held the callback found for 0x111, so null here shows that a failed lookup clears
    // the output.
    EXPECT_EQ(q, nullptr);
    // Identifiers compare as unsigned 32-bit values.
    EXPECT_FALSE(BadBlockMgr::GetBBSchemeCallBack(-1, &q));
}

TEST_F(Registry, ConstructErrors) {
    auto params = Geometry{}.params(&host);
    auto construct = [&](const char* setting) {
        // host.call turns a raised error into a false result, and the error itself is then read
        // from host.errors().
        return host.call([&] { return BadBlockMgr::Construct(&params, setting); });
    };
    // Missing setting, under the default name and under a device's own name.
    ASSERT_FALSE(construct(nullptr));
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().file, "..\\BadBlockMgr");
    EXPECT_EQ(host.errors().back().message, "Missing parameter: Bad block handling type");
    ASSERT_FALSE(construct("My BBM"));
    EXPECT_EQ(host.errors().back().message, "Missing parameter: My BBM");

    // Unknown identifier: " ID=0x" and the value, two characters wide, blank-padded.
    host.setValue("Bad block handling type", 5);
    ASSERT_FALSE(construct(nullptr));
    EXPECT_EQ(host.errors().back().message, "Unsupported Bad block handling type ID=0x 5");
    host.setValue("Bad block handling type", 0x1FF);
    ASSERT_FALSE(construct(nullptr));
    EXPECT_EQ(host.errors().back().message, "Unsupported Bad block handling type ID=0x1FF");

    RegistryGuard guard;
    BadBlockMgr::AddBBScheme(&NoName);
    BadBlockMgr::AddBBScheme(&NoFactory);
    host.setValue("Bad block handling type", 0x7701);
    ASSERT_FALSE(construct(nullptr));
    // Entry 0x7701 is found by its ID but gives no name, so construction stops at the query.
    EXPECT_EQ(host.errors().back().message, "Error querying BadBlocking Scheme");
    host.setValue("Bad block handling type", 0x7702);
    ASSERT_FALSE(construct(nullptr));
    EXPECT_EQ(host.errors().back().message, "Error constructing BadBlocking Scheme");
    // The name is logged before the constructor is asked for, so the event appears although
    // construction failed.
    EXPECT_EQ(host.eventLog().back(), "Bad blocking scheme = No factory");

    // Just a recognisable non-null address to compare with later; it is not dereferenced.
    BadBlockMgr* out = reinterpret_cast<BadBlockMgr*>(&guard);
    EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(&NoFactory, &params, &out));
    EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(&NoName, &params, &out));
    EXPECT_EQ(out, reinterpret_cast<BadBlockMgr*>(&guard)) << "left unchanged";
    const char* name = "x";
    EXPECT_FALSE(BadBlockMgr::BBSchemeGetName(&NoName, &name));
    // Unlike BBSchemeContruct, which leaves its output alone on failure, BBSchemeGetName sets the
    // name to null.
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(LM_PhapiLiveElements(), 0);
}

TEST_F(Registry, CompositeBuildsByCallback) {
    auto params = Geometry{}.params(&host);
    BadBlockMgr::BBQueryFunc q = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(1, &q));
    BadBlockMgr* inner = nullptr;
    // Builds straight from the callback without reading the scheme setting, which is how one
    // scheme can create another inside itself.
    ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(q, &params, &inner));
    ASSERT_NE(dynamic_cast<BBMgr_Skip*>(inner), nullptr);
    EXPECT_EQ(LM_PhapiLiveElements(), 1);
    // The object occupies an element of the fixed buffer, so it is released through DeleteObj and
    // the live count falls from 1 to 0.
    inner->DeleteObj();
    EXPECT_EQ(LM_PhapiLiveElements(), 0);
}

TEST_F(Registry, AddBBSchemeStopsAt256) {
    RegistryGuard guard;
    int last = 0;
    while (BadBlockMgr::iNumBBQEntries < 256) last = BadBlockMgr::AddBBScheme(&Dummy);
    // AddBBScheme returns the new number of entries, so the call that fills the last place returns
    // 256.
    EXPECT_EQ(last, 256);
    ose::DebugChannel::instance().clear();
    EXPECT_EQ(BadBlockMgr::AddBBScheme(&Dummy), -1);
    EXPECT_EQ(BadBlockMgr::iNumBBQEntries, 256);
    EXPECT_EQ(debugText(), "BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #256\n");
}

TEST_F(Registry, GetAllBBSchemesListsInPiecesOf1024OrMore) {
    RegistryGuard guard;
    while (BadBlockMgr::iNumBBQEntries < 40) BadBlockMgr::AddBBScheme(&Dummy);
    // Added last so that its error line ends the listing, which the check on the final 34
    // characters relies on.
    BadBlockMgr::AddBBScheme(&NoName);
    const int registered = BadBlockMgr::iNumBBQEntries;  // at least 41, more as schemes are added
    auto& ch = ose::DebugChannel::instance();
    ch.clear();
    EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), registered);
    const std::string& t = ch.text();
    EXPECT_EQ(t.rfind("Registered Bad Blocking schemes are:\n", 0), 0u);
    // The name has 15 characters and gets 15 blanks to fill 30; the file name has 13 and gets 7 to
    // fill 20.
    EXPECT_NE(t.find("    Skip Bad Blocks" + std::string(15, ' ') + "\tID=0x 1  FileName=..\\BBMgr_Skip" +
                     std::string(7, ' ') + "\n"),
              std::string::npos);
    EXPECT_NE(t.find("    None_IgnoreBB                 \tID=0x111  FileName=..\\BBMgr_None_IgnoreBB\n"),
              std::string::npos);
    EXPECT_EQ(t.substr(t.size() - 34), "Error querying BadBlocking Scheme\n");
    const auto& pieces = ch.writeSizes();
    // Each of the 40 or more scheme lines has at least 74 characters, close to 3000 in total,
    // which does not fit in two pieces of little more than 1024.
    ASSERT_GE(pieces.size(), 3u);
    size_t sum = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        sum += pieces[i];
        // The last piece carries whatever is left over and may be shorter than 1024.
        if (i + 1 < pieces.size()) {
            EXPECT_GE(pieces[i], 1024u) << "piece " << i;
        }
        EXPECT_LT(pieces[i], 1024u + 200u) << "sent as soon as it reaches 1024";
    }
    // The pieces add up to the full text, so nothing is lost or sent twice at a boundary.
    EXPECT_EQ(sum, t.size());

    // Slot 3 lies within the registered entries. The guard puts it back, since it saved the
    // contents and not only the count.
    BadBlockMgr::BBQ_Ptrs[3] = nullptr;
    ASSERT_FALSE(host.callVoid([] { BadBlockMgr::GetAllBBSchemes(); }));
    EXPECT_EQ(host.errors().back().code, 32u);
    EXPECT_EQ(host.errors().back().message, "assert failed: fpQuery!=NULL");
}

TEST_F(Registry, ARaisingConstructorReleasesItsSlot) {
    // "Bad Block Marker Offset" 1 on a page that is not 2048 words raises in the constructor.
    Geometry g;
    g.mainWords = 4096;
    SchemeHarness& hh = harness(g);
    host.setValue("Bad Block Marker Offset", 1);
    ose::DebugChannel::instance().clear();
    ASSERT_FALSE(hh.build(0));
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().file, "..\\BBMgr_None");
    EXPECT_EQ(host.errors().back().message, "Invalid setting for \"BB Marker Offset\"");
    // A failed build leaves no scheme in the harness, and the live count below shows that the
    // element reserved for it was given back.
    EXPECT_EQ(hh.scheme(), nullptr);
    EXPECT_EQ(LM_PhapiLiveElements(), 0);
    // The base part was already complete when the derived constructor raised, so its destructor
    // still runs.
    EXPECT_TRUE(ose::DebugChannel::instance().contains("BadBlockMgr: dtor\n"));

    // A full buffer fails inside the allocator with 31.
    void* big = LM_Phapi::AlignedBufGet(LM_PHAPI_HEAP_SIZE - 64);
    ASSERT_NE(big, nullptr);
    // Without the bad offset, lack of space is the one reason left for the build to fail.
    host.removeSetting("Bad Block Marker Offset");
    ASSERT_FALSE(hh.build(1));
    EXPECT_EQ(host.errors().back().code, 31u);
    // Must come before the count, which is expected to return to zero.
    LM_Phapi::AlignedBufFree(big);
    EXPECT_EQ(LM_PhapiLiveElements(), 0);
}
