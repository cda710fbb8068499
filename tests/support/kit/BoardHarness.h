// The scheme harness on the simulated board: the parts have the harness's
// geometry and their own factory bad blocks, the module is loaded over the
// hand-shake and the scheme is the one the device algorithm builds at
// Initialize. Power-up is the device algorithm's, with its real scan of the
// parts (the default marks, the page-check style or the table style, as the
// scheme asks), so a scheme that keeps tables on the part finds what it wrote
// when the parts are powered up again.
//
// On this part's geometry a test can run the job's steps through the device
// algorithm (runJob); on other geometries the harness's program walk writes
// the pages the scheme hands into the parts itself, socket by socket, as the
// bus would, and the read walk reads them back from there.
#pragma once
#include <array>
#include <map>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "Board.h"
#include "FlashAlg64.h"
#include "ModuleDriver.h"
#include "NandTables.h"
#include "LayoutChecker.h"
#include "SchemeHarness.h"
#include "StdNand_MT29FOTP.h"

namespace testkit {

class BoardHarness : public SchemeHarness {
public:
    BoardHarness(sim::Host& host, const Geometry& geo);
    ~BoardHarness() override;

    // The board of this geometry with `bad` as the parts' factory bad blocks,
    // the host's job (an image of geo.imgBlocks blocks, those blocks selected),
    // the hand-shake and Initialize. False when a call raised or no algorithm came.
    bool start(UL id);
    // The device algorithm's power-up (its real scan). The answer of the
    // scheme's last power-up call is not seen here: 0 when power-up ran, nullopt
    // when it raised.
    std::optional<int> powerUp();

    // Erase, blank check, program and verify through the device algorithm, in
    // windows of windowBlocks blocks. Appends a text per failed step.
    void runJob(std::vector<std::string>& faults);
    // Reads socket index s through the device algorithm: the host's read buffer.
    std::vector<u8> readJob(int s, std::vector<std::string>& faults);

    // The parts against a program walk: for every socket that passes, each
    // page the walk placed holds its bytes, and every other page of a block
    // that is not bad (listed, or the part's factory bad block) is erased.
    // Faults of the walk as the bus would see them: a physical page programmed
    // again without an erase (two logical blocks of the walk on it, or a page
    // programmed before the walk), and a factory bad block that receives data
    // (unless the row's scheme writes bad blocks by design).
    std::vector<std::string> checkParts(const Layout& L, const SchemeRow* row = nullptr);
    // The program walk (writing the parts when `commit`), then the layout
    // checker, the parts and the read walk against it: one text per fault.
    std::vector<std::string> walkAndCheck(const SchemeRow& row, Layout& L);

    sim::Board& board() { return *m_board; }
    StdNand* nand() const { return m_nand; }
    // The part's bytes of a page in the host's order (x16 words big-endian).
    std::vector<u8> partPage(int s, UL phys, UL page) const;

    // The row's image edit (SchemeRow::image), after the harness's own.
    void useRowImage(const SchemeRow& row);

    s32 markOffset = -1;  // the parts' factory mark: byte of the spare area (-1: the first)
    bool commit = true;   // program() writes what it hands into the parts
    std::vector<u8> image;

protected:
    void landed(int s, UL phys, UL page, const PageSource& src) override;

private:
    std::function<void(const Geometry&, UL, std::vector<u8>&)> m_rowImage;
    void window(ImagePageInfo& w, u8* base, UL first, UL count) const;
    std::vector<u8> toPart(std::vector<u8> bytes) const;
    void walkFaults(const Layout& L, const SchemeRow* row, u16 passing, std::vector<std::string>& faults) const;

    // Pages the walks programmed on each socket: row -> the block's erase
    // count then; and the rows a walk programmed again without an erase.
    std::array<std::map<u32, u32>, MAX_SOCKET_NUM> m_walkRows;
    std::array<std::set<u32>, MAX_SOCKET_NUM> m_again;

    std::unique_ptr<sim::Board> m_board;
    std::unique_ptr<ModuleDriver> m_module;
    ZLAlgorithm* m_alg = nullptr;
    StdNand* m_nand = nullptr;
    StdNandParamsPins m_params;
    DEVSECTORGROUPS m_groups[3];
};

}  // namespace testkit
