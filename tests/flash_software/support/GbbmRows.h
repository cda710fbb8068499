// Rows and the tables check of the GBBM schemes: the area settings a job of
// them gives, and the control headers and UBMP / LBMP maps decoded from the
// pages the program walk wrote, compared with the bad blocks and the
// translation.
#pragma once
#include <optional>
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

// The areas the rows' settings give on geometry g: UBA start 2, the RBA of
// max + `controls` blocks at the end (no more than the image leaves), the
// unlocked area from halfway between.
struct GbbmAreas {
    UL uba, unlocked, rbaStart, rbaSize, user;
};
GbbmAreas gbbmAreas(const Geometry& g, int controls);
// The settings of those areas (and the others the schemes require); the
// image blocks past the control blocks are left out of the job.
void gbbmSettings(sim::Host& host, const Geometry& g, int controls);
// The v2.2 schemes' settings besides: two partitions, the EVEM settings and
// a work space of 28 pages.
void gbbm22Settings(sim::Host& host, const Geometry& g);

// Where one scheme puts its control pages on one geometry.
struct GbbmPlaces {
    int controls = 3;
    struct Header {
        UL d, page;
        const char* signature;
        UL names;  // control index whose block the header names
    };
    std::vector<Header> headers;
    struct Map {
        UL d, page;
        std::vector<UL> sectors;  // byte offsets of its 127-entry sectors, in order
        bool unlocked;            // UBMP (else LBMP)
        u8 marker2 = 0x01;        // the marker's third byte (FE FC xx 00)
    };
    std::vector<Map> maps;
    bool swapped = false;  // every byte pair of the pages exchanged
    // The areas when the row's settings give others than gbbmAreas().
    std::optional<GbbmAreas> areas;
    // Listed blocks below this take no replacement (a boot area), and the
    // first `bootBlocks` logical blocks are placed by skipping there.
    UL lockedFrom = 0, bootBlocks = 0;
};
void gbbmTables(const SchemeHarness& h, const Layout& L, const GbbmPlaces& places, std::vector<std::string>& faults);

// The rows, in registry order.
void gbbmRows(std::vector<SchemeRow>& rows);

}  // namespace testkit
