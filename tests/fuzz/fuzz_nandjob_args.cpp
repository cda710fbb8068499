// libFuzzer target: whole jobs of the job runner, from the command line on.
// Input: argument lines; after a line "--", the text of a settings file the
// job gets as --settings; after a second line "--", the image the job gets as
// --image: its bytes from the image's start, padded with erased bytes to a
// whole number of pages (at least as many as the first byte says, mod 16).
// "@DIR" in an argument names the input's own folder, so --dump @DIR/d and
// --read-to @DIR/r are written there. Each input runs in a fresh folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nandjob.h"

namespace {

constexpr std::size_t kPageBytes = 4096 + 224;

// The process's own temporary folder, removed when the fuzzer exits.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string t = (std::filesystem::temp_directory_path() / "fuzz_nandjob_XXXXXX").string();
        if (!::mkdtemp(t.data())) std::abort();
        path = t;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::filesystem::path& baseDir() {
    static const TempDir dir;
    return dir.path;
}

// The input cut at its first two "--" lines: arguments, settings, image.
std::vector<std::string> sections(const std::string& in) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (out.size() < 2) {
        const std::size_t cut = in.find("\n--\n", at);
        if (cut == std::string::npos) break;
        out.push_back(in.substr(at, cut - at));
        at = cut + 4;
    }
    out.push_back(in.substr(at));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> parts = sections(in);
    const std::string& argText = parts[0];
    const bool hasSettings = parts.size() > 1, hasImage = parts.size() > 2;
    const std::string settings = hasSettings ? parts[1] : std::string();
    const std::string imageBytes = hasImage ? parts[2] : std::string();

    const std::filesystem::path dir = baseDir() / "job";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directory(dir, ec);

    std::vector<std::string> args;
    std::istringstream lines(argText);
    for (std::string line; std::getline(lines, line);) {
        for (std::size_t p; (p = line.find("@DIR")) != std::string::npos;) line.replace(p, 4, dir.string());
        args.push_back(line);
    }
    if (hasSettings) {
        const std::string path = (dir / "job.settings").string();
        std::ofstream(path, std::ios::binary) << settings;
        args.push_back("--settings");
        args.push_back(path);
    }
    if (hasImage && !imageBytes.empty()) {
        std::string image = imageBytes.substr(1);
        const std::size_t pages = std::max<std::size_t>(1 + std::size_t(u_char(imageBytes[0]) % 16),
                                                        (image.size() + kPageBytes - 1) / kPageBytes);
        image.resize(pages * kPageBytes, '\xFF');
        const std::string path = (dir / "job.img").string();
        std::ofstream(path, std::ios::binary) << image;
        args.push_back("--image");
        args.push_back(path);
    }
    std::ostringstream out, err;
    nandjob::run(args, out, err);
    std::filesystem::remove_all(dir, ec);
    return 0;
}
