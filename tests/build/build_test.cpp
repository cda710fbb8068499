// The build's own checks: a run without the test framework, or without tests,
// fails and says what to install.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string output;
};

// Runs the command through the shell with stderr folded into stdout. The status stays -1 when the
// pipe can't be opened or the command is ended by a signal, so a test for non-zero alone also
// accepts those; the checks on the output text tell them apart.
Outcome run(const std::string& command) {
    Outcome r{-1, ""};
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
    // The pipe is read to its end first, so a command with much output can't block on a full pipe
    // while pclose waits for it.
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class Scratch : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so it needs this writable string, and dir is
        // taken only afterwards.
        std::string tmpl = (fs::temp_directory_path() / "nandalg-build-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(Scratch, ConfigureWithoutGoogleTestFailsNamingThePackages) {
    // The switch makes find_package(GTest) report not found even where it is installed.
    const Outcome r = run("cmake -S " NANDALG_SOURCE_DIR " -B " + (dir / "b").string() +
                          " -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON");
    EXPECT_NE(r.status, 0) << r.output;
    // CMake wraps the message: look for its words.
    for (const char* word : {"GoogleTest not found", "libgtest-dev", "libgmock-dev"})
        EXPECT_NE(r.output.find(word), std::string::npos) << word << "\n" << r.output;
}

TEST_F(Scratch, MakeTestFindingNoTestsFails) {
    // The project's Makefile over a project that registers no test.
    fs::copy_file(NANDALG_SOURCE_DIR "/Makefile", dir / "Makefile");
    // A script that does nothing and succeeds, marked executable below.
    fs::create_directories(dir / "scripts");
    std::ofstream(dir / "scripts/install-deps.sh") << "#!/bin/sh\nexit 0\n";
    fs::permissions(dir / "scripts/install-deps.sh", fs::perms::owner_all);
    // NONE enables no language, so no compiler is needed; enable_testing without add_test leaves
    // ctest an empty list.
    std::ofstream(dir / "CMakeLists.txt") << "cmake_minimum_required(VERSION 3.20)\n"
                                             "project(empty NONE)\nenable_testing()\n";
    const Outcome r = run("make -C " + dir.string() + " test JOBS=1");
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("No tests were found"), std::string::npos) << r.output;
}

}  // namespace

// The README's layout table has a row for every folder of the tree and of schemes/.
TEST(Readme, LayoutTableHasEveryFolder) {
    const fs::path root = NANDALG_SOURCE_DIR;
    std::ifstream in(root / "README.md");
    ASSERT_TRUE(in) << "README.md";
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The leading newline ties the match to a line's start: "tests" needs a line beginning "|
    // `tests/` | ".
    auto rowFor = [&](const std::string& folder) { return text.find("\n| `" + folder + "/` | ") != std::string::npos; };
    for (const auto& e : fs::directory_iterator(root)) {
        const std::string name = e.path().filename().string();
        // Skips plain files, dot folders and names beginning with "build", such as build-debug.
        if (!e.is_directory() || name[0] == '.' || name.rfind("build", 0) == 0) continue;
        EXPECT_TRUE(rowFor(name)) << name;
    }
    for (const auto& e : fs::directory_iterator(root / "schemes")) {
        if (e.is_directory()) {
            EXPECT_TRUE(rowFor("schemes/" + e.path().filename().string())) << e.path();
        }
    }
}
