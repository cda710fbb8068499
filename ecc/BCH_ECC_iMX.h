// i.MX NAND controller BCH parity over GF(2^13) (x^13 + x^4 + x^3 + x + 1):
// 26 parity bytes for t = 16, 13 for t = 8. The controller's bit stream of data
// bytes followed by parity bytes, each byte least significant bit first, is the
// codeword from its highest power down.
#pragma once
#include <cstddef>
#include <span>

#include "FlashProgAPI.h"
#include "BchEncoder.h"
#include "types.h"

// The controller's parity of len bytes into ecc[0 .. eccBytes-1] with the running
// remainder in rem (code.words() words, cleared here): message bytes from bit 0,
// parity highest power first, each byte from bit 0. A shorter remainder, or a
// message longer than the code takes, raises std::length_error.
void imxBchParity(const ecc::BchEncoder& code, std::span<u32> rem, const u8* data, std::size_t len, u8* ecc,
                  std::size_t eccBytes);

class BCH_ECC_IMX {
public:
    // Work buffers come from the host, and errors go to it.
    explicit BCH_ECC_IMX(FlashProgAPI* host) : m_host(host) {}
    ~BCH_ECC_IMX() = default;

    // Parity of len data bytes (callers pass 512, 524 and 528) into out[0 .. eccBytes-1].
    // eccBytes 26 selects t = 16, 13 selects t = 8; any other count, or no host
    // memory, raises 553.
    void BCHx_ECCx(const u8* data, unsigned len, unsigned eccBytes, u8* out);

private:
    FlashProgAPI* m_host;
};
