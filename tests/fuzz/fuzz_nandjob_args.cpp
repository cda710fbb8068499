// libFuzzer target: the job runner's argument and settings-file parsing.
// Input: argument lines, then (after a line "--") the text of a settings file
// that the arguments get as --settings. "--help" ends every argument list, so
// the job is parsed in full but never run.
#include <sstream>
#include <string>
#include <vector>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "nandjob.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    const size_t cut = in.find("\n--\n");
    std::vector<std::string> args;
    std::istringstream lines(in.substr(0, cut));
    for (std::string line; std::getline(lines, line);) args.push_back(line);
    if (cut != std::string::npos) {
        static const std::string path = "/tmp/fuzz_nandjob_settings_" + std::to_string(getpid()) + ".txt";
        std::ofstream(path, std::ios::binary) << in.substr(cut + 4);
        args.push_back("--settings");
        args.push_back(path);
    }
    args.push_back("--help");
    std::ostringstream out, err;
    nandjob::run(args, out, err);
    return 0;
}
