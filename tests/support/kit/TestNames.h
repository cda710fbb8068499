// Readable names for parameterised tests.
#pragma once
#include <cstdio>
#include <string>

namespace testnames {

// "fpgaF116_rev2": an FPGA by version and revision.
inline std::string fpga(unsigned version, unsigned revision) {
    char n[32];
    std::snprintf(n, sizeof n, "fpga%04X_rev%u", version, revision);
    return n;
}

}  // namespace testnames
