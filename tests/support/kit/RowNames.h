// Names and texts the scheme-row sweeps share.
#pragma once
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "LayoutChecker.h"
#include "TestNames.h"

namespace testkit {

// "id_0x12E": a row's test name by its scheme identifier.
inline std::string rowName(const ::testing::TestParamInfo<SchemeRow>& info) { return testnames::schemeId(info); }

// The host's last error, or "no error".
inline std::string lastError(const sim::Host& h) {
    if (h.errors().empty()) return "no error";
    const auto& e = h.errors().back();
    return "error " + std::to_string(e.code) + ": " + e.message;
}

}  // namespace testkit
