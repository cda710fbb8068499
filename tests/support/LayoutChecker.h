// The layout checker: what must hold of every scheme after power-up and the
// program walk, whatever the bad blocks (see SchemeHarness.h for adding a
// scheme's row).
#pragma once
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "SchemeHarness.h"

namespace testkit {

struct SchemeRow {
    explicit SchemeRow(UL scheme) : id(scheme) {}
    UL id;
    Geometry geo{};
    // Job settings the scheme needs, and any host selection a job of it makes.
    std::function<void(sim::Host&, const Geometry&)> setup;
    // The scheme writes image data into bad blocks by design ("None").
    bool dataOnBadBlocks = false;
    // A bad block 0 still takes logical block 0.
    bool dataOnBadBlock0 = false;
    // For schemes that generate tables: adds a fault for every generated page
    // that disagrees with the translation.
    std::function<void(const SchemeHarness&, const Layout&, std::vector<std::string>& faults)> tables;
};

// Test names show the identifier.
inline void PrintTo(const SchemeRow& r, std::ostream* os) { *os << "scheme 0x" << std::hex << r.id << std::dec; }

// One row per registered scheme.
const std::vector<SchemeRow>& schemeRows();
const SchemeRow* findRow(UL id);
// The row of an RBA table scheme (0x113, 0x118, 0x115, 0xC1, 0xDA): its tables
// check decodes each socket's table copies against the bad blocks and the
// translation, on the row's geometry or any other given to the harness.
SchemeRow rbaRow(UL id);

struct BadPattern {
    std::string name;
    BadSets bad;
};
// None, block 0, runs, the last block, max - 1, max and max + 1 listed blocks,
// and a different pattern per socket.
std::vector<BadPattern> standardPatterns(const Geometry& geo);

// The invariants: no image data on a listed bad block, no physical block
// holding two logical blocks, every selected block translated inside the
// part, failed sockets receiving nothing, generated tables agreeing with the
// translation. Returns one text per fault.
std::vector<std::string> checkLayout(const SchemeHarness& h, const Layout& layout, const SchemeRow& row);

}  // namespace testkit
