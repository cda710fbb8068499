// Readable names for parameterised tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace testnames {

// "fpgaF116_rev2": an FPGA by version and revision.
inline std::string fpga(unsigned version, unsigned revision) {
    char n[32];
    std::snprintf(n, sizeof n, "fpga%04X_rev%u", version, revision);
    return n;
}

// "id_0x12E": a row's test name by its scheme identifier (the row's `id`).
template <class Row>
std::string schemeId(const ::testing::TestParamInfo<Row>& info) {
    char n[16];
    std::snprintf(n, sizeof n, "id_0x%X", unsigned(info.param.id));
    return n;
}

}  // namespace testnames
