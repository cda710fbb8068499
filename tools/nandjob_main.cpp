// nandjob: the job runner's command line (tools/nandjob.h).
#include <iostream>
#include <string>
#include <vector>

#include "nandjob.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return nandjob::run(args, std::cout, std::cerr);
}
