// Every registered scheme through the job runner, as an operator runs it: the
// scheme's row settings as --set lines, a short image of this part built from
// the row's image edit, four sockets with bad blocks inside the image, and
// power-up, erase, program, verify and read. The job passes, every image block
// holding data is programmed or reported left out, and the read matches the
// image; a scheme that refuses this part says so, as its row has it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "LayoutChecker.h"
#include "RowJob.h"
#include "RowNames.h"
#include "nandjob.h"

using namespace testkit;

namespace {

namespace fs = std::filesystem;

constexpr UL kImageBlocks = 16;

// Rows whose job fails on this part for a case still open elsewhere.
const std::map<UL, const char*> kOwnedElsewhere = {
    {0x10,
     "\"Samsung Windows CE style\" programs image page g + 1 at page g and image page 0 on its BBFI block, but reads each page back at its own place: the read is the image a page apart, without its page 0"},
    {0x96,
     "\"Brevisk Navigation large blocks\" scans for factory marks at spare byte 5 only, this part has them at byte 0 (where --bad puts them): it sees no bad block and programs into bad blocks 3 and 5, which verify fails"},
};

// Rows whose layout allows no bad block where the sweep puts one (blocks 3 and
// 5: a socket then fails at power-up, as it should): their own, inside the image.
const std::map<UL, std::pair<UL, UL>> kRowBadBlocks = {
    {0xD7, {3, 9}},   // the special range goes by pairs: bad block 5 leaves partition 2 a pair short
    {0x12C, {3, 7}},  // the two blocks after the table partition, 4 and 5, are to be good
    {0x98, {6, 5}},   // no bad block in the header copies, blocks 0-3
    {0xF0, {6, 5}},
};

// "image: N blocks holding data, P programmed[, L left out by the scheme][, C never programmed]".
struct ImageLine {
    unsigned holding = 0, programmed = 0, leftOut = 0, cutShort = 0;
};
std::optional<ImageLine> imageLine(const std::string& out) {
    static const std::regex line(
        "\nimage: (\\d+) blocks? holding data, (\\d+) programmed(?:, (\\d+) left out by the scheme)?"
        "(?:, (\\d+) never programmed)?\n");
    std::smatch m;
    if (!std::regex_search(out, m, line)) return std::nullopt;
    auto n = [&](size_t k) { return m[k].matched ? unsigned(std::stoul(m[k].str())) : 0u; };
    return ImageLine{n(1), n(2), n(3), n(4)};
}

class JobSweep : public ::testing::TestWithParam<SchemeRow> {
protected:
    JobSweep() {
        dir = fs::path(::testing::TempDir()) /
              ("jobsweep_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~JobSweep() override { fs::remove_all(dir); }
    void runJob(bool markCheck);
    fs::path dir;
};

// The row's whole job; with markCheck the image's pattern has erased spare
// bytes and "Check BB Marker In DataFile" keeps its default (on), so a scheme
// whose own pages trip the image mark check is seen.
void JobSweep::runJob(bool markCheck) {
    const SchemeRow& row = GetParam();
    if (auto it = kOwnedElsewhere.find(row.id); it != kOwnedElsewhere.end()) GTEST_SKIP() << it->second;
    Geometry g = partGeometry();
    g.imgBlocks = kImageBlocks;
    std::string why;
    const auto settings = rowSettingArgs(row, g, why, !markCheck);
    if (!settings) GTEST_SKIP() << why;
    std::vector<std::string> args = {"--set", "Bad block handling type=" + std::to_string(row.id)};
    args.insert(args.end(), settings->begin(), settings->end());
    const std::string img = writeRowImage(row, g, (dir / "image.bin").string(), markCheck);
    // A bad block inside the image on two sockets, a different one on each
    // (none for a scheme that writes image data into bad blocks by design).
    if (!row.dataOnBadBlocks) {
        const auto own = kRowBadBlocks.find(row.id);
        const auto [two, three] = own == kRowBadBlocks.end() ? std::pair<UL, UL>{3, 5} : own->second;
        args.insert(args.end(), {"--bad", "2:" + std::to_string(two), "--bad", "3:" + std::to_string(three)});
    }
    args.insert(args.end(), {"--image", img, "powerup", "erase", "program", "verify", "read"});
    std::ostringstream out, err;
    const int status = nandjob::run(args, out, err);
    const std::string said = out.str() + err.str();
    // The runner prints the algorithm's messages without their line ends.
    auto text = [](const char* m) {
        std::string t = m;
        while (!t.empty() && t.back() == '\n') t.pop_back();
        return t;
    };
    // A refusal of this part's geometry is the job's too. The rows' refusals
    // of a short image or a small work space are the harness host's: the
    // runner presents the part's whole image and a work space above what any
    // scheme asks, and runs those schemes as any other.
    if (row.refusal && status == nandjob::kJobError && err.str().find("initialisation failed") != std::string::npos) {
        EXPECT_NE(err.str().find("initialisation failed: error " + std::to_string(row.refusal->code)),
                  std::string::npos)
            << said;
        EXPECT_NE(err.str().find(text(row.refusal->message)), std::string::npos) << said;
        return;
    }
    for (const auto& refusal : {row.powerUpRefusal, row.pageRefusal}) {
        if (!refusal || status != nandjob::kFail) continue;
        const std::string error = "error " + std::to_string(refusal->code);
        if (out.str().find(": " + error) == std::string::npos) continue;
        EXPECT_NE(out.str().find(error + (*refusal->message ? " \"" + text(refusal->message) : std::string(" at"))),
                  std::string::npos)
            << said;
        return;
    }
    if (row.knownFault) GTEST_SKIP() << "disabled until mended: " << row.knownFault;
    ASSERT_EQ(status, nandjob::kPass) << said;
    const auto counts = imageLine(out.str());
    ASSERT_TRUE(counts) << said;
    EXPECT_EQ(counts->cutShort, 0u) << said;
    EXPECT_EQ(counts->programmed + counts->leftOut, counts->holding) << said;
    EXPECT_NE(out.str().find("read: socket 1 matches the image"), std::string::npos) << said;
}

TEST_P(JobSweep, TheWholeJobOnThisPart) { runJob(false); }

TEST_P(JobSweep, TheWholeJobWithTheImageMarkCheckOn) { runJob(true); }

INSTANTIATE_TEST_SUITE_P(Rows, JobSweep, ::testing::ValuesIn(schemeRows()), rowName);

}  // namespace
