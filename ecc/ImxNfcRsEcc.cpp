#include "ImxNfcRsEcc.h"

#include <cstdio>
#include <cstring>

#include "Rs9Ecc519.h"
#include "dbg.h"

namespace ImxNfcRsEcc {

void ComputeNFC_ECC_IMX35(unsigned char* page, unsigned char* ecc, int offset) {
    Rs9Ecc519::sectorEcc(page + offset, 462 * 9, ecc);
}

void ComputeNFC_ECC_IMX25(unsigned char* page, unsigned char* ecc, int offset) {
    Rs9Ecc519::sectorEcc(page + offset, 8 * Rs9Ecc519::kProtectedBytes, ecc);
    char line[8 + 4 * Rs9Ecc519::kEccBytes] = "ECC : ";
    std::size_t len = std::strlen(line);
    for (int i = 0; i < Rs9Ecc519::kEccBytes; ++i)
        len += std::size_t(std::snprintf(line + len, sizeof line - len, "%2X ", ecc[i]));
    dbgprintf("%s\n", line);
}

int calc_spare(int n, const unsigned int* parity, unsigned char* sector) {
    return Rs9Ecc519::calc_spare(0, n, parity, sector);
}

}  // namespace ImxNfcRsEcc
