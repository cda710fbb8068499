// i.MX NAND controller BCH parity over GF(2^13) (x^13 + x^4 + x^3 + x + 1):
// 26 parity bytes for t = 16, 13 for t = 8. The controller's bit stream of data
// bytes followed by parity bytes, each byte least significant bit first, is the
// codeword from its highest power down.
#pragma once
#include "FlashProgAPI.h"
#include "types.h"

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
