// Rows and table checks of the flash-software schemes: the FlashFX 3.3 / Tera
// header maps and the Windows CE style BBFI table, decoded from the pages the
// program walk wrote and compared with the translation.
#pragma once
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

// The rows, in registry order.
void flashSoftwareRows(std::vector<SchemeRow>& rows);

// Table checks, for the scheme's own tests too.
// headerFromEnd: the header's logical block is I - headerFromEnd.
void dlHeaderTables(const SchemeHarness& h, const Layout& L, UL headerFromEnd, std::vector<std::string>& faults);
void bbfiTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults);

// The pages logical `block` got on socket s, or null.
const Layout::BlockWrite* writeOf(const Layout& L, int s, UL block);
// Socket s left the job or failed.
bool sockFailed(const SchemeHarness& h, const Layout& L, int s);

// The image as the harness pages it, for the host's byte-offset reads.
void harnessImage(sim::Host& host, const Geometry& g);

}  // namespace testkit
