// A whole job on each FPGA kind, once with the board serving the bus's block
// transfers in runs and its registers, ports and page RAMs on its decoded fast
// paths, and once through a bus that hands it single accesses only, each
// decoded through the board's region table: the parts' contents, the event
// log, the verdicts, the read data, virtual time, port cycles and accesses
// must be the same.
#include <gtest/gtest.h>

#include <sstream>

#include "BoardJob.h"
#include "MassStorage.h"
#include "SingleAccessBus.h"
#include "TestNames.h"

namespace {

struct FpgaRow {
    u16 version;
    u8 revision;
    bool stream;  // windows the host's mass storage streams (the Velocitor road)
};

// What a job leaves behind.
struct JobOutcome {
    std::vector<std::vector<u8>> pages[4];  // per socket, every row (empty: erased)
    std::vector<u32> eraseCounts[4];
    std::vector<std::string> eventLog, violations, busViolations;
    std::string verdicts, errors, debug;
    std::vector<u8> readData;
    u64 ns = 0, cycles = 0, accesses = 0, beyondEnd = 0;
    u32 verdictMask = 0;  // the sockets any verdict names
};

// One job in a fixture of its own (so that two run in one test).
class Job : public e2e::BoardJob {
public:
    void TestBody() override {}

    JobOutcome run(const FpgaRow& row, bool runs) {
        cfg.fpgaVersion = row.version;
        cfg.fpgaRevision = row.revision;
        // Both jobs start at the same virtual time (the clock outlives a job).
        ose::VirtualClock::instance().set(kStartNs);
        geometry(24, 64, 6);
        bad = {{{5}, {}, {2, 11}, {1, 8}}};
        host.setValue("Bad block handling type", 1);
        host.setValue("Error bits allowed in one page", 2);
        std::unique_ptr<testkit::SingleAccessBus> single;
        beforePowerUp = [&] {
            board->part(1).failProgramPage(3 * 64 + 9);            // socket 1 fails in its fourth block
            board->part(2).flipBits(4 * 64 + 2, {5, 900, 30001});  // read back with three flips
            board->part(0).flipBits(6 * 64, {77});
            if (!runs) {
                board->setDirectPaths(false);
                single = std::make_unique<testkit::SingleAccessBus>(*board);
                hw::install(single.get());
            }
            if (row.stream) board->massStorage().connect(host);
        };
        start(patternImage(9));
        host.setStep(0);
        EXPECT_EQ(host.call([&] { return alg->Erase(); }), 0) << lastError();
        EXPECT_EQ(host.call([&] { return alg->BlankCheck(); }), 0) << lastError();
        byWindows(row, 3);
        byWindows(row, 10);
        JobOutcome o;
        o.readData = read(0);
        EXPECT_TRUE(host.callVoid([&] { alg->PowerDown(); })) << lastError();
        EXPECT_TRUE(module->destroy());
        alg = nullptr;
        if (!runs) hw::install(board.get());

        o.ns = ose::VirtualClock::instance().nowNs();
        o.cycles = board->busCycles();
        o.accesses = board->accessCount();
        for (u32 s = 0; s < 4; ++s) {
            const sim::NandPart& p = board->part(s);
            o.beyondEnd += p.readsBeyondPageEnd();
            for (u32 r = 0; r < p.geometry().rows(); ++r)
                o.pages[s].push_back(p.page(r) ? p.readPage(r) : std::vector<u8>{});
            for (u32 b = 0; b < p.geometry().totalBlocks(); ++b) o.eraseCounts[s].push_back(p.eraseCount(b));
        }
        o.eventLog = host.eventLog();
        std::ostringstream v, e;
        for (const auto& x : host.verdicts()) o.verdictMask |= x.mask;
        for (const auto& x : host.verdicts())
            v << int(x.op) << ":" << x.mask << ":" << x.address << ":" << x.value << "\n";
        for (const auto& x : host.errors()) e << x.code << " " << x.file << ":" << x.line << " " << x.message << "\n";
        o.verdicts = v.str();
        o.errors = e.str();
        // The hand-shake thread's own lines fall where it runs: left out.
        std::istringstream lines(debugText());
        for (std::string l; std::getline(lines, l);)
            if (l.find("LmAlgInit()") == std::string::npos) o.debug += l + "\n";
        o.violations = board->protocolViolations();
        o.busViolations = board->violations();
        return o;
    }

private:
    static constexpr u32 kWindowBlocks = 4;
    static constexpr u64 kStartNs = 5'000'000;

    void byWindows(const FpgaRow& row, u32 step) {
        host.setStep(step);
        for (u32 first = 0; first < imageBlocks(); first += kWindowBlocks) {
            const u32 n = std::min(kWindowBlocks, imageBlocks() - first);
            const u64 off = u64(first) * blockBytes();
            ImagePageInfo w{};
            w.beg_data_p = image.data() + off;
            w.end_data_p = image.data() + off + u64(n) * blockBytes() - 1;
            w.beg_data_offset = u32(off);
            w.beg_data_offset_hi = u32(off >> 32);
            w.beg_sector = first;
            w.num_sectors = n;
            w.data_src_type = 1;
            if (row.stream) {
                w.data_src_type = 4;
                board->massStorage().seek(off);
            }
            host.watchWindow(w);
            host.call([&] { return step == 3 ? paged->Program(w) : paged->Verify(w); });
        }
    }
};

class RunTransfers : public ::testing::TestWithParam<FpgaRow> {};

TEST_P(RunTransfers, LeaveAWholeJobAsSingleAccessesDo) {
    JobOutcome runs, single;
    {
        Job j;
        runs = j.run(GetParam(), true);
    }
    {
        Job j;
        single = j.run(GetParam(), false);
    }
    for (u32 s = 0; s < 4; ++s) {
        ASSERT_EQ(runs.pages[s].size(), single.pages[s].size());
        for (u32 r = 0; r < runs.pages[s].size(); ++r)
            ASSERT_EQ(runs.pages[s][r], single.pages[s][r]) << "socket " << s << " row " << r;
        EXPECT_EQ(runs.eraseCounts[s], single.eraseCounts[s]) << "socket " << s;
    }
    EXPECT_EQ(runs.eventLog, single.eventLog);
    EXPECT_EQ(runs.verdicts, single.verdicts);
    EXPECT_EQ(runs.errors, single.errors);
    EXPECT_EQ(runs.debug, single.debug);
    EXPECT_EQ(runs.readData, single.readData);
    EXPECT_EQ(runs.violations, single.violations);
    EXPECT_EQ(runs.busViolations, single.busViolations);
    EXPECT_EQ(runs.ns, single.ns);
    EXPECT_EQ(runs.cycles, single.cycles);
    EXPECT_EQ(runs.accesses, single.accesses);
    EXPECT_EQ(runs.beyondEnd, single.beyondEnd);

    // The job is not empty: it programmed, failed socket 1 and reported the flips.
    EXPECT_FALSE(runs.eventLog.empty());
    EXPECT_TRUE(runs.verdictMask & 2u) << runs.verdicts;  // socket 1's bit
    u32 written = 0;
    for (const auto& p : runs.pages[3]) written += !p.empty();
    EXPECT_GT(written, 9u * 64u);
}

INSTANTIATE_TEST_SUITE_P(Boards, RunTransfers,
                         ::testing::Values(FpgaRow{0x000C, 0, false}, FpgaRow{0xF116, 6, false},
                                           FpgaRow{0xF117, 2, false}, FpgaRow{0xF117, 2, true}),
                         [](const ::testing::TestParamInfo<FpgaRow>& i) {
                             return testnames::fpga(i.param.version, i.param.revision) +
                                    (i.param.stream ? "_stream" : "");
                         });

}  // namespace
