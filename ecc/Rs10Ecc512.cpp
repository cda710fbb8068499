/*
 * Encodes one message through the shared encoder, whose false result for an empty or over-long
 * message goes back unchanged.
 */
#include "Rs10Ecc512.h"

#include <span>

namespace Rs10Ecc512 {

bool Encode(const unsigned char* msg, std::size_t len, unsigned char* parity) {
    return ecc::rsEncoder<kCode>().encode(std::span<const u8>(msg, len), ecc::RsSymbols::bytes(0xFF),
                                          std::span<u8>(parity, kParityBytes), {.highFirst = true, .complement = true});
}

}  // namespace Rs10Ecc512
