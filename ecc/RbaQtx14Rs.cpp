#include "RbaQtx14Rs.h"

#include <cstring>
#include <span>

namespace RbaQtx14Rs {
void rs_enc(unsigned int* sym) {
    u32 rem[8];
    ecc::rsEncoder<kCode>().remainder(std::span<const u32>(sym, kInfoSymbols), rem);
    for (int i = 0; i < 8; ++i) sym[kInfoSymbols + i] = rem[7 - i];
}

void Calculate_ECC(const unsigned char* d, unsigned char* s) {
    u8 info[kInfoSymbols];
    std::memcpy(info, d, 512);
    std::memcpy(info + 512, s, 6);
    ecc::rsEncoder<kCode>().encode(
        info, ecc::RsSymbols::bytes(0, false, 2), std::span<u8>(s + 6, 10),
        {.highFirst = true, .symbolMsbFirst = true, .byteMsbFirst = true, .le16Words = true});
}

}  // namespace RbaQtx14Rs
