/*
 * Writes the input bytes to a temporary file, runs a Python one-liner over it and parses the
 * decimal number it prints. A failed run fails the calling test but still returns a number, 0 when
 * nothing was read.
 */
#include "Crcmod.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <unistd.h>

namespace testkit {

u64 crcmod(u64 poly, u64 init, bool rev, u64 xorOut, const std::vector<u8>& data) {
    // One input file per call and process: tests and builds run in parallel.
    static int calls = 0;
    const std::string path = ::testing::TempDir() + "crcmod_" + std::to_string(getpid()) + "_" +
                             std::to_string(calls++) + ".bin";
    // The unnamed stream is destroyed at this semicolon, which flushes and closes the file before
    // Python opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    const std::string cmd = "/usr/bin/python3 -c \"import crcmod,sys; f=crcmod.mkCrcFun(" + std::to_string(poly) +
                            ", initCrc=" + std::to_string(init) + ", rev=" + (rev ? "True" : "False") +
                            ", xorOut=" + std::to_string(xorOut) + "); print(f(open(sys.argv[1],'rb').read()))\" " +
                            path;
    FILE* p = popen(cmd.c_str(), "r");
    // A 64-bit value has at most 20 digits, so it fits with its newline.
    char out[32] = {};
    const bool got = p && std::fgets(out, sizeof out, p) != nullptr;
    const int rc = p ? pclose(p) : -1;
    std::remove(path.c_str());
    EXPECT_TRUE(got && rc == 0) << "python3-crcmod is needed: " << cmd;
    return std::strtoull(out, nullptr, 10);
}

}  // namespace testkit
