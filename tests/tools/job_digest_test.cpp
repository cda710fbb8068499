// A whole job on each FPGA kind, pinned: the parts' contents (the dump), the
// read data and everything the runner prints (event log, verdicts, table; the
// times and paths aside) hash to what the board gave before its fast paths.
// A change of the simulated platform that is meant to change what a job does
// re-pins these after checking the difference.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "nandjob.h"
#include "types.h"

namespace {

namespace fs = std::filesystem;

struct Fnv {
    u64 h = 0xCBF29CE484222325ull;
    void add(const std::string& s) {
        for (unsigned char c : s) h = (h ^ c) * 0x100000001B3ull;
    }
};

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Pinned {
    const char* fpga;
    u64 digest;
};

class JobDigest : public ::testing::TestWithParam<Pinned> {};

TEST_P(JobDigest, PartsReadDataAndOutputAreAsPinned) {
    const Pinned& pin = GetParam();
    const fs::path dir = fs::path(::testing::TempDir()) /
                         (std::string("nandjob_digest_") + pin.fpga + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Twelve blocks of random-looking bytes, spare area included.
    constexpr size_t kBlock = 64 * (4096 + 224);
    std::string img(12 * kBlock, '\0');
    u64 x = 0x2545F4914F6CDD1Dull;
    for (char& c : img) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        c = char(x >> 32);
    }
    std::ofstream((dir / "image.bin").string(), std::ios::binary) << img;

    std::ostringstream out, err;
    const int status = nandjob::run({"--fpga",       pin.fpga,
                                     "--bad",        "2:3",
                                     "--bad-random", "1:11:3",
                                     "--bad",        "4:1,9",
                                     "--set",        "Check BB Marker In DataFile=0",
                                     "--set",        "Error bits allowed in one page=2",
                                     "--fault",      "3:bit-flips:2:5:100,200,30000",
                                     "--fault",      "1:program-page-fail:4:7",
                                     "--image",      (dir / "image.bin").string(),
                                     "--read-to",    (dir / "read.bin").string(),
                                     "--dump",       (dir / "dump").string(),
                                     "powerup",      "erase",
                                     "program",      "verify",
                                     "read",         "powerdown"},
                                    out, err);
    EXPECT_EQ(status, 1) << out.str() << err.str();  // socket 1 fails its program

    Fnv f;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("virtual device time", 0) == 0) continue;
        if (line == "per operation:" || line.find(" host CPU ") != std::string::npos) continue;  // the times
        for (size_t at; (at = line.find(dir.string())) != std::string::npos;)
            line.replace(at, dir.string().size(), "DIR");
        f.add(line + "\n");
    }
    f.add(readAll(dir / "read.bin"));
    for (int s = 1; s <= 4; ++s) {
        const fs::path base = dir / "dump" / ("socket" + std::to_string(s));
        f.add(readAll(base.string() + ".bin"));
        f.add(readAll(base.string() + ".bad"));
    }
    char hex[20];
    std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(f.h));
    EXPECT_EQ(f.h, pin.digest) << pin.fpga << " digest 0x" << hex << "\n" << out.str();
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(FpgaKinds, JobDigest,
                         ::testing::Values(Pinned{"standard", 0x84F233772BE083F9ull},
                                           Pinned{"accelerated", 0x6A8CB3DF383B7462ull},
                                           Pinned{"velocitor", 0xD182B4D65B245859ull}),
                         [](const auto& info) { return std::string(info.param.fpga); });

}  // namespace
