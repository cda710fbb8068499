// The line/column parity codes of the table and boot formats: their worked
// vectors, every layout against parities worked bit by bit from its definition,
// the identities between codes, and single flipped bits found from the syndrome.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Checksums.h"
#include "HammingEcc.h"
#include "ParityCodes.h"
#include "RefParity.h"
#include "byteorder.h"

namespace {

using Bytes = std::vector<u8>;
using Code = std::function<Bytes(const u8*)>;

// Builds a block of one fill value and then overwrites single positions. Later entries win over
// earlier ones, and each position must be below n because the index is not checked.
Bytes filled(std::size_t n, u8 fill, std::initializer_list<std::pair<std::size_t, u8>> set = {}) {
    Bytes b(n, fill);
    for (auto [i, v] : set) b[i] = v;
    return b;
}
// The string goes in without its terminating zero, so the byte after it is already fill. The
// string must be no longer than n bytes.
Bytes text(std::size_t n, const char* s, u8 fill = 0) {
    Bytes b(n, fill);
    std::memcpy(b.data(), s, std::strlen(s));
    return b;
}
using ref::randomBytes;
// Lays out the low 16 bits with the low byte first, which fixes how the expected bytes read: a
// code of 0xB000 is written {0x00, 0xB0}. Higher bits are dropped.
Bytes le16(u32 v) { return {u8(v), u8(v >> 8)}; }
Bytes le32(u32 v) { return {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)}; }
// High byte first, so an expected value reads in the same order as the number: 0x0015000A is
// {0x00, 0x15, 0x00, 0x0A}.
Bytes be32(u32 v) { return {u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)}; }

// Adapts a function that writes its code through a pointer. The buffer holds exactly N bytes, so N
// must not be smaller than what f writes.
template <std::size_t N>
Code out(void (*f)(const u8*, u8*)) {
    return [f](const u8* d) {
        Bytes e(N);
        f(d, e.data());
        return e;
    };
}

// ---- the faces as byte producers ----
const Code kStm = [](const u8* d) {
    Bytes e(3);
    yqlt::stm_ecc_gen(d, 512, e.data());
    return e;
};
const Code kSmartMedia = out<3>(skip_ecc_bl::SmartMediaEcc21);
const Code kWexholm = [](const u8* d) {
    Bytes e(3);
    newplv::ECC_Wexholm_3BYTE(d, 512, e.data());
    return e;
};
const Code kEccGenS = out<3>(EccGen_S);
const Code kHamming256 = [](const u8* d) { return le16(kz_bbt::Hamming256Ecc2(d)); };
const Code kTools128 = [](const u8* d) { return be32(quillomar2::tools_calculate_ecc(d, 128)); };
const Code kTools4 = [](const u8* d) { return be32(quillomar2::tools_calculate_ecc(d, 4)); };
const Code kWord256 = out<3>(hkt::make_ecc_256word);
const Code kIcera = [](const u8* d) { return le16(icera::mphalnand_ECCCalculate(d, 528)); };
// The width decides how two bytes form a 16-bit word. The layouts below expect the first byte low
// for width 1 and high for width 2.
Code falcrest(u8 width) {
    return [width](const u8* d) {
        Bytes e(3);
        falcrest::ECC_Hamming_3BYTE(d, e.data(), width);
        return e;
    };
}
const Code kXil = [](const u8* d) {
    // The sector goes into the second half of a page whose first half is a constant 0x5A. A code
    // that ignored the offset would give the same three bytes for any input and fail the vectors.
    Bytes page(1024, 0x5A), e(3);
    std::memcpy(page.data() + 512, d, 512);
    xilinx::Compute512_Xil(page.data(), e.data(), 512);
    return e;
};
const Code kMpc8313 = [](const u8* d) {
    Bytes e(3);
    mpc8313::Compute512_MPC8313(d, e.data(), 0);
    return e;
};
const Code kBcmSector = out<3>(bcm5892::SectorCode);
const Code kNfc512 = [](const u8* d) {
    const u32 v = nfc::make_ecc_512byte(d);
    // Three bytes carry the 24 parity bits. The top byte of the 32-bit result is left out of the
    // comparison.
    return Bytes{u8(v), u8(v >> 8), u8(v >> 16)};
};
const Code kNfc3 = [](const u8* d) { return le16(nfc::make_ecc_3byte(d)); };
const Code kGetECCVal = out<4>(mtk::GetECCVal);
const Code kMtk256 = [](const u8* d) {
    Bytes e(3);
    // The output comes before the input here, the reverse of the functions that out<N> wraps,
    // which is why this code needs a lambda of its own.
    mtk::make_ecc_256_ECC2(e.data(), d);
    return e;
};
const Code kMtk8 = [](const u8* d) {
    Bytes e(2);
    mtk::make_ecc_8_ECC2(e.data(), d);
    return e;
};
const Code kZnq = [](const u8* d) {
    // Joins the two 16-bit codes into four bytes, the first code in front. The placement test
    // compares these four bytes with the spare area as one run, so the order matters there too.
    Bytes e = le16(znq::calculate_ecc1(d));
    const Bytes two = le16(znq::calculate_ecc2(d));
    e.insert(e.end(), two.begin(), two.end());
    return e;
};
const Code kRfs121 = out<4>(gbbm2_rfs121::GetECC);
Code genM(u8 width) {
    return [width](const u8* d) {
        u32 words[128];
        // ECC_GenM takes 32-bit words. Loading them big endian makes byte 0 the top byte of word
        // 0, so bit 0 of the first word lies in byte 3. The layouts of this code state the same
        // order with four-byte units and bigEndian set.
        for (int w = 0; w < 128; ++w) words[w] = bo::load_be32(d + 4 * w);
        Bytes e(3);
        gbbm2_xsr::ECC_GenM(e.data(), words, width);
        return e;
    };
}
Code genS(u8 width) {
    return [width](const u8* d) {
        // The layouts run this code over three bytes. Width 8 treats them as three units, any
        // other width as 16-bit units of which the second is half filled.
        Bytes e(2);
        gbbm2_xsr::ECC_GenS(e.data(), d, width);
        return e;
    };
}
Code makeEcc(u32 bytesPerWord) {
    return [bytesPerWord](const u8* d) {
        Bytes e(3);
        movro::MakeECC(d, e.data(), bytesPerWord);
        return e;
    };
}
Code adiXsr(u32 bytesPerWord) {
    return [bytesPerWord](const u8* d) {
        Bytes e(3);
        adi_xsr::GetECC(d, e.data(), bytesPerWord);
        return e;
    };
}
const Code kDcl = [](const u8* d) { return le32(datalight_v3::DclEccGenerate(d, 512)); };
const Code kV41 = out<3>(datalight_v41::SectorEcc);
const Code kCompute256 = out<3>(monahans_atmel::Compute256);
const Code kAtmel = out<6>(monahans_atmel::ECC_Monahans_2_3BByte);
Code monahans6(u8 width) {
    return [width](const u8* d) {
        Bytes e(6);
        monahans::ECC_Monahans_6BYTE(d, e.data(), width);
        return e;
    };
}
// Takes the parity word from the result; the other part of it is not compared in these tests.
const Code kPristaneEcc = [](const u8* d) { return le32(pristane::GenerateECCandCRC_512(d).ecc); };

// ---- worked vectors ----

struct Vector {
    // Printed when a comparison fails, so it should tell the code and the input apart from the
    // other entries.
    const char* what;
    // The code receives a bare pointer and no length, so this block must be at least as long as
    // what the code reads.
    Bytes input;
    Code code;
    Bytes want;
};

TEST(ParityCodes, WorkedVectors) {
    // BBT0 / BBT1 header sectors of a socket without bad blocks.
    Bytes bbt0 = filled(256, 0xFF);
    // Bytes 0 to 30 become zero and bytes 31 to 255 stay 0xFF.
    std::memset(bbt0.data(), 0, 31);
    bbt0[0] = 0x42, bbt0[1] = 0x42, bbt0[2] = 0x54, bbt0[13] = 2;
    Bytes bbt1 = bbt0;
    // The second header differs in one bit, byte 8 bit 0, which is bit address 64. The codes
    // 0x1079 and 0x2039 therefore differ by 0x3040: address bit 6 gives 0x0040, the two zero low
    // address bits flip bits 12 and 13, and the check bit stays because bits 6 and 13 both flip
    // under its mask.
    bbt1[8] = 1;
    Bytes genM973 = filled(512, 0, {{1, 0x01}});  // bit 0 of the first 16-bit word

    // Constant blocks give zero parities, since each group covers an even number of equal bits.
    // For "abc", bytes 0 and 1 have an odd count of ones and byte 2 an even one, so LP0 and LP1
    // are set: 0x03. The XOR of the three is 0x60, bits 5 and 6, which sets CP0 to CP3: 0x3C once
    // shifted over LP16 and LP17. The complemented codes show the same result as 0xFC and 0xC3.
    const Vector vectors[] = {
        {"stm_ecc_gen abc", text(512, "abc"), kStm, {0x03, 0x00, 0x3C}},
        {"stm_ecc_gen zero", filled(512, 0), kStm, {0, 0, 0}},
        {"stm_ecc_gen 0xFF", filled(512, 0xFF), kStm, {0, 0, 0}},
        {"SmartMediaEcc21 zero", filled(256, 0), kSmartMedia, {0xFF, 0xFF, 0xFF}},
        {"SmartMediaEcc21 abc", text(256, "abc"), kSmartMedia, {0xFC, 0xFF, 0xC3}},
        {"ECC_Wexholm_3BYTE 0xFF", filled(512, 0xFF), kWexholm, {0xFF, 0xFF, 0xFF}},
        {"ECC_Wexholm_3BYTE byte 0 bit 0 clear", filled(512, 0xFF, {{0, 0xFE}}), kWexholm, {0xAA, 0xAA, 0xAA}},
        {"Hamming256Ecc2 zero", filled(256, 0), kHamming256, {0x00, 0x00}},
        {"Hamming256Ecc2 0xFF", filled(256, 0xFF), kHamming256, {0x00, 0x00}},
        {"Hamming256Ecc2 byte 0 bit 0", filled(256, 0, {{0, 0x01}}), kHamming256, {0x00, 0xB0}},
        {"Hamming256Ecc2 byte 255 bit 7", filled(256, 0, {{255, 0x80}}), kHamming256, {0xFF, 0x07}},
        {"Hamming256Ecc2 byte 1 bit 0", filled(256, 0, {{1, 0x01}}), kHamming256, {0x08, 0x30}},
        {"Hamming256Ecc2 BBT0 header", bbt0, kHamming256, {0x79, 0x10}},
        {"Hamming256Ecc2 BBT1 header", bbt1, kHamming256, {0x39, 0x20}},
        {"tools_calculate_ecc 00 00 00 01", filled(4, 0, {{3, 0x01}}), kTools4, {0x00, 0x15, 0x00, 0x0A}},
        {"tools_calculate_ecc abcd", text(4, "abcd"), kTools4, {0x00, 0x19, 0x00, 0x09}},
        {"tools_calculate_ecc 128 x 0xFF", filled(128, 0xFF), kTools128, {0, 0, 0, 0}},
        {"make_ecc_256word zero", filled(512, 0), kWord256, {0xFF, 0xFF, 0xFF}},
        {"make_ecc_256word 0xFF", filled(512, 0xFF), kWord256, {0xFF, 0xFF, 0xFF}},
        {"make_ecc_256word first bit", filled(512, 0, {{0, 0x01}}), kWord256, {0xAA, 0xAA, 0xAA}},
        {"make_ecc_256word last bit", filled(512, 0, {{511, 0x80}}), kWord256, {0x55, 0x55, 0x55}},
        {"IceraChunkEcc16 zero", filled(528, 0), kIcera, {0, 0}},
        {"IceraChunkEcc16 0xFF", filled(528, 0xFF), kIcera, {0, 0}},
        {"IceraChunkEcc16 byte 0 = 01", filled(528, 0, {{0, 0x01}}), kIcera, {0x0D, 0}},
        {"IceraChunkEcc16 byte 5 = 80", filled(528, 0, {{5, 0x80}}), kIcera, {0x53, 0}},
        {"ECC_Hamming_3BYTE zero", filled(512, 0), falcrest(1), {0, 0, 0}},
        {"ECC_Hamming_3BYTE 0xFF", filled(512, 0xFF), falcrest(1), {0, 0, 0}},
        {"ECC_Hamming_3BYTE byte 0 bit 0", filled(512, 0, {{0, 1}}), falcrest(1), {0xFF, 0x00, 0x0F}},
        {"ECC_Hamming_3BYTE byte 2 bit 0", filled(512, 0, {{2, 1}}), falcrest(1), {0xEF, 0x10, 0x0F}},
        {"ECC_Hamming_3BYTE byte 32 bit 0", filled(512, 0, {{32, 1}}), falcrest(1), {0xFF, 0x00, 0x1E}},
        {"Compute512_Xil zero", filled(512, 0), kXil, {0xFF, 0xFF, 0xFF}},
        {"Compute512_Xil 0xFF", filled(512, 0xFF), kXil, {0xFF, 0xFF, 0xFF}},
        {"Compute512_Xil byte 0 = 01", filled(512, 0, {{0, 1}}), kXil, {0xFF, 0x0F, 0x00}},
        {"Compute512_Xil byte 511 = 80", filled(512, 0, {{511, 0x80}}), kXil, {0x00, 0xF0, 0xFF}},
        {"Compute512_Xil abc", text(512, "abc"), kXil, {0xF4, 0x4F, 0xFF}},
        {"Compute512_MPC8313 zero", filled(512, 0), kMpc8313, {0xFF, 0xFF, 0xFF}},
        {"Compute512_MPC8313 0xFF", filled(512, 0xFF), kMpc8313, {0xFF, 0xFF, 0xFF}},
        {"Compute512_MPC8313 byte 0 = 01", filled(512, 0, {{0, 1}}), kMpc8313, {0xAA, 0xAA, 0xAA}},
        {"Compute512_MPC8313 byte 511 = 80", filled(512, 0, {{511, 0x80}}), kMpc8313, {0x55, 0x55, 0x55}},
        {"Compute512_MPC8313 abc", text(512, "abc"), kMpc8313, {0xFC, 0xFF, 0xC3}},
        {"make_ecc_512byte 0xFF", filled(512, 0xFF), kNfc512, {0xFF, 0xFF, 0xFF}},
        {"make_ecc_512byte zero", filled(512, 0), kNfc512, {0xFF, 0xFF, 0xFF}},
        {"make_ecc_512byte i mod 256",
         [] {
             // The two halves are equal, so their contributions to the column and lower line
             // parities cancel. One half holds 1024 one bits, an even number, so the parities that
             // choose between the halves are zero as well.
             Bytes b(512);
             for (std::size_t i = 0; i < 512; ++i) b[i] = u8(i);
             return b;
         }(),
         kNfc512,
         {0xFF, 0xFF, 0xFF}},
        {"make_ecc_512byte byte 0 = FE", filled(512, 0xFF, {{0, 0xFE}}), kNfc512, {0xAA, 0xAA, 0xAA}},
        {"make_ecc_512byte byte 511 = 7F", filled(512, 0xFF, {{511, 0x7F}}), kNfc512, {0x55, 0x55, 0x55}},
        {"make_ecc_3byte 0xFF", filled(3, 0xFF), kNfc3, {0xFF, 0x03}},
        {"make_ecc_3byte zero", filled(3, 0), kNfc3, {0xFF, 0x03}},
        {"make_ecc_3byte abc", text(3, "abc"), kNfc3, {0xC3, 0x00}},
        {"GetECCVal zero", filled(512, 0), kGetECCVal, {0, 0, 0, 0}},
        {"GetECCVal 0xFF", filled(512, 0xFF), kGetECCVal, {0, 0, 0, 0}},
        {"GetECCVal abc", text(512, "abc"), kGetECCVal, {0x0B, 0x00, 0x0B, 0x00}},
        {"make_ecc_256_ECC2 zero", filled(256, 0), kMtk256, {0x7F, 0xF7, 0xFF}},
        {"make_ecc_256_ECC2 0xFF", filled(256, 0xFF), kMtk256, {0x7F, 0xF7, 0xFF}},
        {"make_ecc_256_ECC2 abc", text(256, "abc"), kMtk256, {0x7F, 0x47, 0xF4}},
        {"make_ecc_8_ECC2 zero", filled(8, 0), kMtk8, {0x7F, 0x7F}},
        {"make_ecc_8_ECC2 abc", text(8, "abc"), kMtk8, {0x74, 0x74}},
        {"calculate_ecc1/2 0xFF", filled(256, 0xFF), kZnq, {0, 0, 0, 0}},
        {"GBBM2.2 GetECC 0xFF", filled(512, 0xFF), kRfs121, {0xFF, 0xFF, 0xFF, 0xF0}},
        {"GBBM2.2 GetECC zero", filled(512, 0), kRfs121, {0xFF, 0xFF, 0xFF, 0xF0}},
        {"GBBM2.2 GetECC byte 0 bit 0", filled(512, 0, {{0, 1}}), kRfs121, {0xAA, 0xAA, 0xAA, 0xA0}},
        {"GBBM2.2 GetECC bytes 0, 1 bit 0", filled(512, 0, {{0, 1}, {1, 1}}), kRfs121, {0xFC, 0xFF, 0xFF, 0xF0}},
        {"ECC_GenM X08 0xFF", filled(512, 0xFF), genM(8), {0xFF, 0xFF, 0xFF}},
        {"ECC_GenM X08 zero", filled(512, 0), genM(8), {0xFF, 0xFF, 0xFF}},
        {"ECC_GenM other 0xFF", filled(512, 0xFF), genM(0), {0xFF, 0xFF, 0xFF}},
        {"ECC_GenM other zero", filled(512, 0), genM(0), {0xFF, 0xFF, 0xFF}},
        {"ADI XSR GetECC 0xFF, 8-bit", filled(512, 0xFF), adiXsr(1), {0xFF, 0xFF, 0xFF}},
        {"ADI XSR GetECC 0xFF, 16-bit", filled(512, 0xFF), adiXsr(2), {0xFF, 0xFF, 0xFF}},
        {"ADI XSR GetECC byte 0 bit 0, 8-bit", filled(512, 0, {{0, 1}}), adiXsr(1), {0xAA, 0xAA, 0xAA}},
        {"ADI XSR GetECC byte 0 bit 0, 16-bit", filled(512, 0, {{0, 1}}), adiXsr(2), {0xAA, 0xAA, 0xAA}},
        {"MakeECC zero, 8-bit", filled(512, 0), makeEcc(1), {0xFF, 0xFF, 0xFF}},
        {"MakeECC 0xFF, 16-bit", filled(512, 0xFF), makeEcc(2), {0xFF, 0xFF, 0xFF}},
        {"DclEccGenerate 0xFF", filled(512, 0xFF), kDcl, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"FlashFX 4.1 sector byte 0 = 01", filled(512, 0, {{0, 1}}), kV41, {0xAA, 0xAA, 0xAB}},
        {"FlashFX 4.1 sector 0xFF", filled(512, 0xFF), kV41, {0xFF, 0xFF, 0xFF}},
        {"FlashFX 4.1 sector zero", filled(512, 0), kV41, {0xFF, 0xFF, 0xFF}},
        {"NANDCalcSwEcc byte 0 = 01", filled(512, 0, {{0, 1}}), kBcmSector, {0xFF, 0x0F, 0x00}},
        {"NANDCalcSwEcc abc then 0xFF", text(512, "abc", 0xFF), kBcmSector, {0xF4, 0x4F, 0xFF}},
        {"NANDCalcSwEcc 0xFF", filled(512, 0xFF), kBcmSector, {0xFF, 0xFF, 0xFF}},
        {"GenerateECCandCRC_512 zero", filled(512, 0), kPristaneEcc, {0, 0, 0, 0}},
        {"GenerateECCandCRC_512 0xFF", filled(512, 0xFF), kPristaneEcc, {0, 0, 0, 0}},
        {"ECC_Monahans_6BYTE zero", filled(512, 0), monahans6(1), {0, 0, 0, 0, 0, 0}},
        {"ECC_Monahans_6BYTE 0xFF", filled(512, 0xFF), monahans6(2), {0, 0, 0, 0, 0, 0}},
        {"ECC_Monahans_6BYTE w1 data[0] = 01", filled(512, 0, {{0, 1}}), monahans6(1), {0x55, 0x55, 0x15, 0, 0, 0}},
        {"ECC_Monahans_6BYTE w1 data[1] = 80",
         filled(512, 0, {{1, 0x80}}),
         monahans6(1),
         {0x80, 0xAA, 0xAA, 0x0A, 0, 0}},
        {"ECC_Monahans_6BYTE w1 data[1] = 01", filled(512, 0, {{1, 1}}), monahans6(1), {0x45, 0x55, 0x15, 0x04, 0, 0}},
        {"ECC_Monahans_6BYTE w2 data[0] = 01", filled(512, 0, {{0, 1}}), monahans6(2), {0x45, 0x55, 0x15, 0x04, 0, 0}},
        {"ECC_Monahans_6BYTE w1 data[511] = 80",
         filled(512, 0, {{511, 0x80}}),
         monahans6(1),
         {0, 0, 0x80, 0xAA, 0xAA, 0x0A}},
        {"Compute256 zero", filled(256, 0), kCompute256, {0xFF, 0xFF, 0xFF}},
        {"ECC_Monahans_2_3BByte zero", filled(512, 0), kAtmel, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"ECC_Monahans_2_3BByte byte 1 = 01", filled(512, 0, {{1, 1}}), kAtmel, {0xAA, 0xAA, 0xAB, 0xFF, 0xFF, 0xFF}},
        {"ECC_Monahans_2_3BByte byte 0 = 01", filled(512, 0, {{0, 1}}), kAtmel, {0xAA, 0xA9, 0xAB, 0xFF, 0xFF, 0xFF}},
        {"ECC_Monahans_2_3BByte byte 256 = 80",
         filled(512, 0, {{256, 0x80}}),
         kAtmel,
         {0xFF, 0xFF, 0xFF, 0xAA, 0xA9, 0x57}},
    };
    // A mismatch is reported and the loop goes on, so one run shows each vector that fails.
    for (const auto& v : vectors) EXPECT_EQ(v.code(v.input.data()), v.want) << v.what;

    const Bytes abc = text(512, "abc");
    // The letters a and b each have an odd number of ones and c an even number, so the parity of
    // the first 256 bytes cancels to zero; the second half is empty.
    EXPECT_EQ(yqlt::stm_afm_lp1617(abc.data(), 512), 0);

    // A control-page sector through the exchange of 16-bit halves, ECC_GenM of
    // the other width, and the chunk's byte exchanges.
    Bytes copy(512);
    // Swaps the two halves of each four-byte group. The set bit moves from byte 1 to byte 3, where
    // the big-endian load makes it bit 0 of word 0. Without the exchange it would be bit 16 and
    // the code would differ.
    for (int g = 0; g < 512; g += 4)
        for (int b = 0; b < 4; ++b) copy[std::size_t(g + b)] = genM973[std::size_t(g + (b + 2) % 4)];
    const Bytes e = genM(0)(copy.data());
    // A lone bit at address zero flips the even-numbered member of each pair, which is 0x55 in
    // each byte, and the complement gives 0xAA.
    EXPECT_EQ(e, Bytes({0xAA, 0xAA, 0xAA}));
    u8 chunk[12];
    // The code fills three of the last four bytes. The fill supplies the 0xFF in the fourth, which
    // the second exchange then moves in front of the third code byte.
    std::memset(chunk, 0xFF, sizeof chunk);
    std::memcpy(chunk + 8, e.data(), 3);
    std::swap(chunk[8], chunk[9]);
    std::swap(chunk[10], chunk[11]);
    EXPECT_EQ(Bytes(chunk + 8, chunk + 12), Bytes({0xAA, 0xAA, 0xFF, 0xAA}));
}

TEST(ParityCodes, TablesOfTheCodes) {
    // The first entries are written out as literals, so the table is also held against values that
    // do not come from the reference parity code.
    const u8 head[8] = {0x00, 0x55, 0x56, 0x03, 0x59, 0x0C, 0x0F, 0x5A};
    for (int v = 0; v < 8; ++v) EXPECT_EQ(datalight_v3::ECC_CP_TABLE[std::size_t(v)], head[v]) << v;
    for (unsigned v = 0; v < 256; ++v) {
        const ref::BlockParity p = ref::blockParity(reinterpret_cast<const u8*>(&v), 1, 1, false);
        // Bits 0 to 5 are CP0 to CP5 and bit 6 is the parity of the whole byte. For v = 1 the set
        // bit is at position 0, so CP0, CP2 and CP4 give 0x15, and the odd count adds 0x40: 0x55,
        // the second literal above.
        const u8 want = u8(p.cp[0][0] | p.cp[1][0] << 1 | p.cp[0][1] << 2 | p.cp[1][1] << 3 | p.cp[0][2] << 4 |
                           p.cp[1][2] << 5 | p.total << 6);
        EXPECT_EQ(datalight_v3::ECC_CP_TABLE[v], want) << v;
        EXPECT_EQ(mtk::XORTable[v], p.total) << v;
        // Nine entries: the eight bits of the value, lowest first, and then their parity.
        u32 flags[9];
        nfc::parity_code(u8(v), flags);
        for (int k = 0; k < 8; ++k) EXPECT_EQ(flags[k], (v >> k) & 1);
        EXPECT_EQ(int(flags[8]), p.total);
    }
    // merge spreads a nibble's bits to the even positions.
    for (unsigned n = 0; n < 16; ++n) {
        unsigned want = 0;
        // Bit k moves to bit 2k. For n = 1011 binary, bits 0, 1 and 3 go to 0, 2 and 6, which
        // gives 0x45.
        for (int k = 0; k < 4; ++k) want |= ((n >> k) & 1) << (2 * k);
        EXPECT_EQ(datalight_v3::merge[n], want);
    }
}

// ---- every layout against the parities worked bit by bit ----

struct Layout {
    const char* what;
    std::size_t n;
    // LP names select by unit index and CP names by bit position inside a unit, so the unit size
    // moves the split. 512 bytes need LP0 to LP17 and CP0 to CP5 with one-byte units, but LP0 to
    // LP13 and CP0 to CP9 with four-byte units; both are 12 address bits.
    int unitBytes;
    // When set, the first byte of a unit holds its top bits. In a four-byte unit, bit 0 of byte 3
    // is then position 0, and bit 0 of byte 0 is position 24.
    bool bigEndian;
    Code code;
    // One string for each byte of the code in output order, its names running from bit 7 down to
    // bit 0. The two marks are not interchangeable: the Xil and NANDCalcSwEcc codes are equal, yet
    // their first bytes are written !P0.7 and ~P1.7.
    std::vector<const char*> bytes;
};

// Shared strings for the common arrangement of one-byte units. The ones with N in the name hold
// the same parities complemented.
const char* kL0 = "LP7 LP6 LP5 LP4 LP3 LP2 LP1 LP0";
const char* kL1 = "LP15 LP14 LP13 LP12 LP11 LP10 LP9 LP8";
const char* kL2 = "CP5 CP4 CP3 CP2 CP1 CP0 LP17 LP16";
const char* kNL0 = "~LP7 ~LP6 ~LP5 ~LP4 ~LP3 ~LP2 ~LP1 ~LP0";
const char* kNL1 = "~LP15 ~LP14 ~LP13 ~LP12 ~LP11 ~LP10 ~LP9 ~LP8";
const char* kNL2 = "~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0 ~LP17 ~LP16";
// For codes that leave out the LP16 and LP17 pair and keep ones in its place. A 256-byte block has
// no ninth index bit. The FlashFX 4.1 sector covers 512 bytes, so its code gives the index of a
// flipped byte only modulo 256.
const char* kNSm2 = "~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0 1 1";

const std::vector<Layout>& layouts() {
    // Built on the first call and then shared by the layout test and the flipped-bit test. An
    // entry added here is taken up by both.
    static const std::vector<Layout> t = {
        {"stm_ecc_gen", 512, 1, false, kStm, {kL0, kL1, kL2}},
        {"SmartMediaEcc21", 256, 1, false, kSmartMedia, {kNL0, kNL1, kNSm2}},
        {"ECC_Wexholm_3BYTE", 512, 1, false, kWexholm, {kNL0, kNL1, kNL2}},
        {"tools_calculate_ecc 128",
         128,
         1,
         false,
         kTools128,
         {"0 0 0 0 0 0 0 0", "0 0 CP5 CP4 CP3 CP2 CP1 CP0", "0 0 LP13 LP12 LP11 LP10 LP9 LP8", kL0}},
        {"tools_calculate_ecc 4",
         4,
         1,
         false,
         kTools4,
         {"0 0 0 0 0 0 0 0", "0 0 CP5 CP4 CP3 CP2 CP1 CP0", "0 0 0 0 0 0 0 0", "0 0 0 0 LP3 LP2 LP1 LP0"}},
        {"make_ecc_256word", 512, 2, false, kWord256, {kNL0, kNL1, "~CP7 ~CP6 ~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0"}},
        {"ECC_Hamming_3BYTE width 1",
         512,
         2,
         false,
         falcrest(1),
         {"P0.7 P0.6 P0.5 P0.4 P0.3 P0.2 P0.1 P0.0", "P1.7 P1.6 P1.5 P1.4 P1.3 P1.2 P1.1 P1.0",
          "P1.11 P1.10 P1.9 P1.8 P0.11 P0.10 P0.9 P0.8"}},
        {"ECC_Hamming_3BYTE width 2",
         512,
         2,
         true,
         falcrest(2),
         {"P0.7 P0.6 P0.5 P0.4 P0.3 P0.2 P0.1 P0.0", "P1.7 P1.6 P1.5 P1.4 P1.3 P1.2 P1.1 P1.0",
          "P1.11 P1.10 P1.9 P1.8 P0.11 P0.10 P0.9 P0.8"}},
        {"Compute512_Xil",
         512,
         1,
         false,
         kXil,
         {"!P0.7 !P0.6 !P0.5 !P0.4 !P0.3 !P0.2 !P0.1 !P0.0", "!P1.3 !P1.2 !P1.1 !P1.0 !P0.11 !P0.10 !P0.9 !P0.8",
          "!P1.11 !P1.10 !P1.9 !P1.8 !P1.7 !P1.6 !P1.5 !P1.4"}},
        {"Compute512_MPC8313",
         512,
         1,
         false,
         kMpc8313,
         {"~P1.6 ~P0.6 ~P1.5 ~P0.5 ~P1.4 ~P0.4 ~P1.3 ~P0.3", "~P1.10 ~P0.10 ~P1.9 ~P0.9 ~P1.8 ~P0.8 ~P1.7 ~P0.7",
          "~P1.2 ~P0.2 ~P1.1 ~P0.1 ~P1.0 ~P0.0 ~P1.11 ~P0.11"}},
        {"NANDCalcSwEcc",
         512,
         1,
         false,
         kBcmSector,
         {"~P1.7 ~P1.6 ~P1.5 ~P1.4 ~P1.3 ~P1.2 ~P1.1 ~P1.0", "~P0.3 ~P0.2 ~P0.1 ~P0.0 ~P1.11 ~P1.10 ~P1.9 ~P1.8",
          "~P0.11 ~P0.10 ~P0.9 ~P0.8 ~P0.7 ~P0.6 ~P0.5 ~P0.4"}},
        {"make_ecc_512byte",
         512,
         1,
         false,
         kNfc512,
         {"~LP9 ~LP8 ~LP7 ~LP6 ~LP5 ~LP4 ~LP3 ~LP2", "~LP17 ~LP16 ~LP15 ~LP14 ~LP13 ~LP12 ~LP11 ~LP10",
          "~LP1 ~LP0 ~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0"}},
        {"make_ecc_3byte", 3, 1, false, kNfc3, {"~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0 ~LP3 ~LP2", "0 0 0 0 0 0 ~LP1 ~LP0"}},
        {"GetECCVal",
         512,
         1,
         false,
         kGetECCVal,
         {"LP8 LP6 LP4 LP2 LP0 CP4 CP2 CP0", "0 0 0 0 LP16 LP14 LP12 LP10", "LP9 LP7 LP5 LP3 LP1 CP5 CP3 CP1",
          "0 0 0 0 LP17 LP15 LP13 LP11"}},
        {"make_ecc_256_ECC2",
         256,
         1,
         false,
         kMtk256,
         {"0 ~LP14 ~LP12 ~LP10 ~LP8 ~LP6 ~LP4 ~LP2", "~LP0 ~CP4 ~CP2 ~CP0 0 ~LP15 ~LP13 ~LP11",
          "~LP9 ~LP7 ~LP5 ~LP3 ~LP1 ~CP5 ~CP3 ~CP1"}},
        {"make_ecc_8_ECC2",
         8,
         1,
         false,
         kMtk8,
         {"0 ~T ~LP4 ~LP2 ~LP0 ~CP4 ~CP2 ~CP0", "0 1 ~LP5 ~LP3 ~LP1 ~CP5 ~CP3 ~CP1"}},
        {"calculate_ecc1/2",
         256,
         1,
         false,
         kZnq,
         {"P1.7 P1.6 P1.5 P1.4 P1.3 P1.2 P1.1 P1.0", "0 0 0 0 0 P1.10 P1.9 P1.8",
          "P0.7 P0.6 P0.5 P0.4 P0.3 P0.2 P0.1 P0.0", "0 0 0 0 0 P0.10 P0.9 P0.8"}},
        {"GBBM2.2 GetECC", 512, 1, false, kRfs121, {kNL0, kNL1, kNL2, "1 ~T 1 ~T 0 0 0 0"}},
        {"ECC_GenM X08",
         512,
         4,
         true,
         genM(8),
         {"~LP3 ~LP2 ~LP1 ~LP0 ~CP9 ~CP8 ~CP7 ~CP6", "~LP11 ~LP10 ~LP9 ~LP8 ~LP7 ~LP6 ~LP5 ~LP4",
          "~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0 ~LP13 ~LP12"}},
        {"ECC_GenM other",
         512,
         4,
         true,
         genM(0),
         {"~LP5 ~LP4 ~LP3 ~LP2 ~LP1 ~LP0 ~CP9 ~CP8", "~LP13 ~LP12 ~LP11 ~LP10 ~LP9 ~LP8 ~LP7 ~LP6",
          "~CP7 ~CP6 ~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0"}},
        {"ECC_GenS X08", 3, 1, false, genS(8), {"~CP3 ~CP2 ~CP1 ~CP0 ~LP3 ~LP2 ~LP1 ~LP0", "1 1 1 1 1 1 ~CP5 ~CP4"}},
        {"ECC_GenS other", 3, 2, false, genS(0), {"~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0 ~LP1 ~LP0", "1 1 1 1 1 1 ~CP7 ~CP6"}},
        {"MakeECC 8-bit",
         512,
         1,
         false,
         makeEcc(1),
         {"~LP11 ~LP10 ~LP9 ~LP8 ~LP7 ~LP6 ~LP5 ~LP4", "~CP1 ~CP0 ~LP17 ~LP16 ~LP15 ~LP14 ~LP13 ~LP12",
          "~LP3 ~LP2 ~LP1 ~LP0 ~CP5 ~CP4 ~CP3 ~CP2"}},
        {"MakeECC 16-bit",
         512,
         1,
         false,
         makeEcc(2),
         {"~LP13 ~LP12 ~LP11 ~LP10 ~LP9 ~LP8 ~LP7 ~LP6", "~CP3 ~CP2 ~CP1 ~CP0 ~LP17 ~LP16 ~LP15 ~LP14",
          "~LP5 ~LP4 ~LP3 ~LP2 ~LP1 ~LP0 ~CP5 ~CP4"}},
        {"DclEccGenerate",
         512,
         1,
         false,
         kDcl,
         {"~LP1 ~LP0 ~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0", "~LP9 ~LP8 ~LP7 ~LP6 ~LP5 ~LP4 ~LP3 ~LP2",
          "~LP17 ~LP16 ~LP15 ~LP14 ~LP13 ~LP12 ~LP11 ~LP10", "~LP25 ~LP24 ~LP23 ~LP22 ~LP21 ~LP20 ~LP19 ~LP18"}},
        {"FlashFX 4.1 sector", 512, 1, false, kV41, {kNL1, kNL0, kNSm2}},
        {"Compute256", 256, 1, false, kCompute256, {kNL1, kNL0, kNSm2}},
        {"GenerateECCandCRC_512 word",
         512,
         4,
         true,
         kPristaneEcc,
         {"P1.7 P1.6 P1.5 P1.4 P1.3 P1.2 P1.1 P1.0", "0 0 0 0 P1.11 P1.10 P1.9 P1.8",
          "P0.7 P0.6 P0.5 P0.4 P0.3 P0.2 P0.1 P0.0", "0 0 0 0 P0.11 P0.10 P0.9 P0.8"}},
    };
    return t;
}

TEST(ParityCodes, EveryLayoutMatchesParitiesWorkedBitByBit) {
    for (const Layout& l : layouts())
        for (unsigned seed = 1; seed <= 24; ++seed) {
            Bytes d = randomBytes(l.n, seed);
            // The last two seeds replace the random data with fixed patterns. This one is a
            // constant block.
            if (seed == 23) std::fill(d.begin(), d.end(), 0xA5);
            // One bit at the far end of the block: in a power-of-two block of one-byte units its
            // index and position are all ones, so it changes the odd-numbered members alone. It
            // shows a pair whose members are exchanged or whose top index bit is lost.
            if (seed == 24) d.assign(l.n, 0), d[l.n - 1] = 0x80;
            // The parities are worked from the same bytes, with the unit size and byte order of
            // the layout. The pairing of names with bits is then the thing under test.
            const ref::BlockParity p = ref::blockParity(d.data(), l.n, l.unitBytes, l.bigEndian);
            // Leaves the test at the first mismatch, because a wrong layout would go on failing
            // for nearly each seed that follows.
            ASSERT_EQ(l.code(d.data()), ref::pack(p, l.bytes)) << l.what << ", seed " << seed;
        }
}

// Codes defined by other terms than a generator, worked bit by bit.
TEST(ParityCodes, CodesDefinedOtherwiseMatchTheirDefinitions) {
    for (unsigned seed = 1; seed <= 16; ++seed) {
        // Sized for the longest code run on it, the 528-byte chunk. The other codes read the first
        // 256 or 512 bytes.
        const Bytes d = randomBytes(528, seed);
        const ref::BlockParity p256 = ref::blockParity(d.data(), 256, 1, false);

        // Hamming256Ecc2: bits 0-10 = P1 of the bit address, 12/13 = P0 of bits 0/1, 15 the check.
        u32 v = 0;
        for (int a = 0; a <= 10; ++a) v |= u32(p256.ap[1][std::size_t(a)]) << a;
        v |= u32(p256.ap[0][0]) << 12 | u32(p256.ap[0][1]) << 13;
        // The mask covers bits 1 to 10 and bit 13, so bits 0 and 12 stay outside the check. For a
        // lone bit at address 0, bits 12 and 13 are set, one of them under the mask, and the check
        // bit makes the code 0xB000.
        v |= u32(__builtin_parity(v & 0x27FE)) << 15;
        EXPECT_EQ(kz_bbt::Hamming256Ecc2(d.data()), v) << seed;
        // Two halves of 256 bytes give two values. The third element stays unwritten and lets the
        // returned end pointer be compared with values + 2.
        u16 values[3];
        EXPECT_EQ(kz_bbt::NAND_m_Ecc1Calculate(d.data(), values, 512), values + 2);
        EXPECT_EQ(values[1], kz_bbt::Hamming256Ecc2(d.data() + 256));

        // IceraChunkEcc16 from the XOR of all bytes and the odd bytes' positions.
        u32 x = 0, r = 0;
        for (u32 i = 0; i < 528; ++i) {
            x ^= d[i];
            // The index of a byte enters only when the byte has an odd number of ones, so a single
            // flipped bit adds or removes exactly the index of its byte.
            if (__builtin_parity(d[i])) r ^= i;
        }
        // Parity of the chosen bits of x, the XOR of the whole chunk.
        auto xb = [x](std::initializer_list<int> bits) {
            u32 c = 0;
            for (int b : bits) c ^= (x >> b) & 1;
            return c;
        };
        // Byte 0 = 01 leaves x = 1 and r = 0. Bit 0 occurs in the first, third and fourth lists,
        // so the code is 0x0D. Byte 5 = 80 leaves bit 7, which is in the first two lists, and r =
        // 5: 0x53. Both agree with the worked vectors.
        const u32 icera = xb({0, 1, 5, 6, 7}) | xb({1, 3, 4, 7}) << 1 | xb({0, 1, 2, 4, 6}) << 2 |
                          xb({0, 2, 3, 5}) << 3 | r << 4;
        EXPECT_EQ(icera::mphalnand_ECCCalculate(d.data(), 528), icera) << seed;

        // stm_afm_lp1617.
        const ref::BlockParity p512 = ref::blockParity(d.data(), 512, 1, false);
        EXPECT_EQ(yqlt::stm_afm_lp1617(d.data(), 512), p512.lp[0][8] | p512.lp[1][8] << 1);

        // Position code: XOR of 0xFFFF (k + 1) over the one bits.
        for (u32 len : {2048u, 12u}) {
            const Bytes big = randomBytes(len, seed + 100);
            u32 code = 0;
            for (u32 k = 0; k < 8 * len; ++k)
                if ((big[k / 8] >> (k % 8)) & 1) code ^= 0xFFFFu * (k + 1);
            EXPECT_EQ(hcc_effs::CalculateECC_SpareArea(big.data(), len), code) << len;
        }

        // Monahans 6-byte code: the table of its bytes over the even and odd bit streams.
        for (int width : {1, 2}) {
            u8 e[256] = {}, o[256] = {};
            for (int w = 0; w < 256; ++w) {
                // Width 1 takes the first byte of a pair as the low half of the word, width 2 as
                // the high half. The same data therefore gives different streams for the two
                // widths.
                const unsigned word = width == 1 ? unsigned(d[2 * w]) | unsigned(d[2 * w + 1]) << 8
                                                 : unsigned(d[2 * w]) << 8 | d[2 * w + 1];
                // Splits each 16-bit word into its even and its odd bits. 256 words become two
                // streams of 256 bytes, each with an ordinary 256-byte parity of its own. Byte 1 =
                // 80 at width 1 is word bit 15, so it lands in bit 7 of the first odd byte.
                for (int k = 0; k < 8; ++k) {
                    e[w] |= u8(((word >> (2 * k)) & 1) << k);
                    o[w] |= u8(((word >> (2 * k + 1)) & 1) << k);
                }
            }
            const ref::BlockParity pe = ref::blockParity(e, 256, 1, false), po = ref::blockParity(o, 256, 1, false);
            // Each name yields two bits, so four names fill a byte. For width 1 and data[0] = 01,
            // the even stream has its first bit set and its even-numbered parities are one: the
            // first row becomes 01 01 01 01 = 0x55 and the third, which starts with CP1, becomes
            // 0x15. Two streams of 22 parities need 44 bits, so the last row begins with zeros.
            const char* rows[6] = {"LP0 CP4 CP2 CP0", "LP8 LP6 LP4 LP2",  "CP1 LP14 LP12 LP10",
                                   "LP3 LP1 CP5 CP3", "LP11 LP9 LP7 LP5", "0 0 LP15 LP13"};
            Bytes want;
            for (const char* row : rows) {
                std::string spec;
                std::string tok;
                // The loop also runs for the terminating zero, so that the last name of the row is
                // added before it stops.
                for (const char* c = row;; ++c) {
                    if (*c == ' ' || *c == 0) {
                        // Each name gives two bits: the odd stream's, then the even stream's.
                        spec += tok + "|O " + tok + "|E ";
                        tok.clear();
                        if (!*c) break;
                    } else {
                        tok += *c;
                    }
                }
                std::istringstream in(spec);
                int v8 = 0;
                while (in >> tok) {
                    const auto bar = tok.find('|');
                    const std::string name = tok.substr(0, bar);
                    // The letter after the bar chooses the stream. A name of 0 is a fixed zero bit
                    // and is not looked up as a parity. Eight names are read for each row, highest
                    // bit first, so the value stays within one byte.
                    v8 = v8 << 1 | (name == "0" ? 0 : ref::bitOf(tok[bar + 1] == 'O' ? po : pe, name));
                }
                want.push_back(u8(v8));
            }
            EXPECT_EQ(monahans6(u8(width))(d.data()), want) << "width " << width << ", seed " << seed;
        }

        // ECC_Monahans_2_3BByte: Compute256 of each half with its byte pairs exchanged.
        Bytes swapped(512);
        // Flipping the lowest index bit exchanges neighbours. This is why byte 1 = 01 in the
        // six-byte vectors gives the three bytes that Compute256 would give for a set bit in byte
        // 0.
        for (std::size_t i = 0; i < 512; ++i) swapped[i] = d[i ^ 1];
        Bytes want = kCompute256(swapped.data()), second = kCompute256(swapped.data() + 256);
        want.insert(want.end(), second.begin(), second.end());
        EXPECT_EQ(kAtmel(d.data()), want) << seed;
    }
}

TEST(ParityCodes, Hamming13_8ParityFollowsItsTable) {
    // Row k lists the data bits whose XOR is parity bit k. For data 0x01, bit 0 occurs in rows 2,
    // 3 and 4, so the parity is 0x1C. The loop below goes through all 256 data values.
    const std::initializer_list<int> rows[5] = {
        {6, 5, 3, 2}, {7, 5, 4, 2, 1}, {7, 6, 5, 1, 0}, {7, 4, 3, 0}, {6, 4, 3, 2, 1, 0}};
    for (unsigned d = 0; d < 256; ++d) {
        u8 want = 0;
        for (int k = 0; k < 5; ++k) {
            int p = 0;
            for (int b : rows[k]) p ^= (d >> b) & 1;
            want |= u8(p << k);
        }
        EXPECT_EQ(imx::Hamming13_8Parity(u8(d)), want) << d;
    }
}

TEST(ParityCodes, InsertParityBitLeavesAnOddCountInModeOne) {
    struct Case {
        u32 value;
        // The mode picks the parity left in the whole word, odd for 1 and even for 0; pos is the
        // bit that gets adjusted.
        int mode, pos;
        u32 want;
    };
    // The old bit at the position does not count and is replaced. 0x80000001 in mode 1 has one
    // other bit set, already an odd count, so bit 31 is cleared. 0x00000003 has two, so bit 31 is
    // set in mode 1 and left clear in mode 0.
    const Case cases[] = {{0x00000000, 1, 31, 0x80000000}, {0x80000001, 1, 31, 0x00000001},
                          {0x00000003, 1, 31, 0x80000003}, {0x00000003, 0, 31, 0x00000003},
                          {0x00000001, 0, 15, 0x00008001}, {0xFFFF7FFF, 1, 15, 0xFFFF7FFF}};
    for (const auto& c : cases) {
        u32 v = c.value;
        EXPECT_TRUE(datalight_v3::InsertParityBit(v, c.mode, c.pos));
        EXPECT_EQ(v, c.want) << std::hex << c.value;
    }
    // The same calls on a 16-bit value, where 15 is the highest position.
    u16 r = 0x0001;
    EXPECT_TRUE(datalight_v3::InsertParityBit(r, 1, 15));
    EXPECT_EQ(r, 0x0001);
    r = 0;
    EXPECT_TRUE(datalight_v3::InsertParityBit(r, 1, 15));
    EXPECT_EQ(r, 0x8000);
    u32 w = 5;
    // A position outside the width of the value is refused and the value keeps its contents. The
    // limit follows the type: 16 is out of range for the 16-bit value although a 32-bit one would
    // accept it.
    EXPECT_FALSE(datalight_v3::InsertParityBit(w, 1, 32));
    EXPECT_FALSE(datalight_v3::InsertParityBit(w, 1, -1));
    EXPECT_FALSE(datalight_v3::InsertParityBit(r, 1, 16));
    EXPECT_EQ(w, 5u);
    EXPECT_EQ(r, 0x8000);
}

// ---- identities between codes ----

TEST(ParityCodes, IdentitiesBetweenCodesOnRandomSectors) {
    // Two ways to produce the same bytes. Both run on the same 512-byte sector, and codes over 256
    // bytes read its first half.
    struct Identity {
        const char* what;
        Code a, b;
    };
    auto eccGen3 = [](bool invert) {
        return Code([invert](const u8* d) {
            EccGen3(d, invert);
            // EccGen3 leaves its result in the shared array ecc_gen, so the bytes are copied out
            // at once, before another call replaces them.
            return Bytes(ecc_gen, ecc_gen + 3);
        });
    };
    // The ADI XSR code as its Part computes it: ECC_GenM over the copy with each
    // four-byte group reversed, then rotated by four bits.
    auto xsrByGenM = [](u8 width) {
        return Code([width](const u8* d) {
            // A little-endian load gives the word that a big-endian load would give after
            // reversing the four bytes, so no reversed copy of the sector is needed.
            u32 words[128];
            for (int w = 0; w < 128; ++w) words[w] = bo::load_le32(d + 4 * w);
            u8 e[3];
            gbbm2_xsr::ECC_GenM(e, words, width);
            const u32 t = e[0] | u32(e[1]) << 8 | u32(e[2]) << 16;
            // Rotates the 24-bit value right by four bits, so the low nibble of the first byte
            // ends as the high nibble of the last. For t = 0x123456 the bytes are 0x45, 0x23,
            // 0x61.
            return Bytes{u8(t >> 4), u8(t >> 12), u8((t >> 20 & 0x0F) | (t & 0x0F) << 4)};
        });
    };
    // Drops the fourth byte of the GBBM2.2 code, which holds the parity of the whole block and has
    // no counterpart in the three bytes of EccGen3.
    auto first3 = [](Code c) {
        return Code([c](const u8* d) {
            Bytes e = c(d);
            e.resize(3);
            return e;
        });
    };
    const Identity ids[] = {
        {"stm_ecc_gen = EccGen3 uncomplemented", kStm, eccGen3(false)},
        {"ECC_Wexholm_3BYTE = EccGen_S", kWexholm, kEccGenS},
        {"Compute512_MPC8313 = EccGen_S", kMpc8313, kEccGenS},
        {"GBBM2.2 GetECC bytes 0-2 = EccGen3 complemented", first3(kRfs121), eccGen3(true)},
        {"Compute512_Xil = NANDCalcSwEcc", kXil, kBcmSector},
        {"ADI XSR GetECC = MakeECC, 8-bit", adiXsr(1), makeEcc(1)},
        {"ADI XSR GetECC = MakeECC, 16-bit", adiXsr(2), makeEcc(2)},
        {"ADI XSR GetECC by ECC_GenM, 8-bit", xsrByGenM(gbbm2_xsr::BW_X08), adiXsr(1)},
        {"ADI XSR GetECC by ECC_GenM, 16-bit", xsrByGenM(0), adiXsr(2)},
        {"ADI XSR 8-bit = EccGen_S rotated",
         [](const u8* d) {
             u8 s[3];
             EccGen_S(d, s);
             // Here too the value is turned right by four bits, this time starting from EccGen_S:
             // the two codes hold the same parities at shifted bit places.
             const u32 t = s[0] | u32(s[1]) << 8 | u32(s[2]) << 16;
             return Bytes{u8(t >> 4), u8(t >> 12), u8((t >> 20 & 0x0F) | (t & 0x0F) << 4)};
         },
         adiXsr(1)},
        {"ECC_Monahans_6BYTE_2 = ECC_Monahans_6BYTE",
         [](const u8* d) {
             Bytes e(6);
             monahans::ECC_Monahans_6BYTE_2(d, e.data(), 2);
             return e;
         },
         monahans6(2)},
        {"Compute256 = SmartMediaEcc21 with bytes 0 and 1 exchanged", kCompute256,
         [](const u8* d) {
             Bytes e = kSmartMedia(d);
             std::swap(e[0], e[1]);
             return e;
         }},
    };
    for (unsigned seed = 1; seed <= 32; ++seed) {
        const Bytes d = randomBytes(512, seed);
        for (const auto& id : ids) EXPECT_EQ(id.a(d.data()), id.b(d.data())) << id.what << ", seed " << seed;
    }
}

// ---- single-bit errors ----

// The unit index and position of a flipped bit, read from the pairs of two codes
// in a layout: of every pair present exactly one member differs; the odd member
// names a one.
bool locate(const Layout& l, const Bytes& a, const Bytes& b, u32& unit, u32& pos, u32& indexMask, u32& posMask) {
    // The first index is the member of a pair, the second the address bit it belongs to. The seen
    // arrays keep a parity that did not change apart from one the layout does not hold.
    int diff[2][32] = {}, seen[2][32] = {}, cdiff[2][32] = {}, cseen[2][32] = {};
    std::size_t byte = 0;
    for (const char* spec : l.bytes) {
        std::istringstream in(spec);
        std::string tok;
        for (int k = 7; in >> tok; --k) {
            while (tok[0] == '~' || tok[0] == '!') tok = tok.substr(1);
            // The XOR of the two codes removes any fixed complement, so the marks in front of a
            // name can be dropped.
            const int d = ((a[byte] ^ b[byte]) >> k) & 1;
            if (tok.rfind("LP", 0) == 0 || tok.rfind("CP", 0) == 0) {
                // LP and CP numbers carry both coordinates: LP7 is the odd member for index bit 3,
                // and LP6 its even partner. Constant bits, the total parity and P0/P1 names are
                // skipped.
                const int n = std::stoi(tok.substr(2));
                (tok[0] == 'L' ? diff : cdiff)[n & 1][n >> 1] = d;
                (tok[0] == 'L' ? seen : cseen)[n & 1][n >> 1] = 1;
            }
        }
        ++byte;
    }
    unit = pos = indexMask = posMask = 0;
    for (int k = 0; k < 32; ++k)
        if (seen[0][k] && seen[1][k]) {
            // A single flipped bit lies in exactly one group of each pair. If both members changed
            // or neither did, the difference does not come from one flipped bit.
            if (diff[0][k] == diff[1][k]) return false;
            // For unit 5, binary 101, the members that change are LP1, LP2 and LP5, which sets
            // index bits 0 and 2.
            unit |= u32(diff[1][k]) << k;
            // Records which index bits the code can tell. A layout that leaves out a pair leaves
            // its bit clear here, and the caller compares no more than the mask allows.
            indexMask |= 1u << k;
        }
    // Five bits are enough for a position, as the largest units are four bytes or 32 bits.
    for (int k = 0; k < 5; ++k)
        if (cseen[0][k] && cseen[1][k]) {
            if (cdiff[0][k] == cdiff[1][k]) return false;
            pos |= u32(cdiff[1][k]) << k;
            posMask |= 1u << k;
        }
    return true;
}

TEST(ParityCodes, FlippedBitIsFoundFromTheSyndrome) {
    std::mt19937 rng(11);
    for (const Layout& l : layouts()) {
        if (std::string(l.what).find("tools_calculate_ecc 4") == 0) continue;  // keeps two of the index pairs only
        bool named = false;
        // Without LP names locate would find no pairs, return true and leave both masks zero, and
        // the comparisons below would pass without testing anything.
        for (const char* spec : l.bytes) named |= std::string(spec).find("LP") != std::string::npos;
        if (!named) continue;  // laid out by address bits
        const Bytes d = randomBytes(l.n, 77);
        const Bytes base = l.code(d.data());
        for (int round = 0; round < 12; ++round) {
            const std::size_t byte = rng() % l.n;
            const int bit = int(rng() % 8);
            Bytes e = d;
            e[byte] ^= u8(1 << bit);
            u32 unit, pos, indexMask, posMask;
            // The flag must hold before the outputs are used, since a false return leaves the unit
            // and position incomplete.
            ASSERT_TRUE(locate(l, base, l.code(e.data()), unit, pos, indexMask, posMask)) << l.what;
            const u32 u = u32(byte) / u32(l.unitBytes);
            const u32 inUnit = u32(byte) % u32(l.unitBytes);
            // Turns the bit of a byte into its position in the unit. In a big-endian four-byte
            // unit, bit 0 of byte 1 is at 0 + 8 x (3 - 1) = 16.
            const u32 q = u32(bit) + 8 * (l.bigEndian ? u32(l.unitBytes) - 1 - inUnit : inUnit);
            // The mask limits the comparison to the index bits the layout keeps. For the FlashFX
            // 4.1 sector a flip in byte 300 is read as 44, because index bit 8 is not in the code.
            EXPECT_EQ(unit, u & indexMask) << l.what;
            EXPECT_EQ(pos, q & posMask) << l.what;
        }
    }
    // By address bits: the 12-bit address of a flipped bit from the P1 bits that change.
    for (int width : {1, 2})
        for (int round = 0; round < 12; ++round) {
            const Bytes d = randomBytes(512, 300 + round);
            Bytes e = d;
            const std::size_t byte = rng() % 512;
            const int bit = int(rng() % 8);
            e[byte] ^= u8(1 << bit);
            const Bytes a = falcrest(u8(width))(d.data()), b = falcrest(u8(width))(e.data());
            // The third byte shares its nibbles between the two halves: the upper one continues
            // P1, the lower one P0.
            const u32 p1 = u32(a[1] ^ b[1]) | u32((a[2] ^ b[2]) >> 4) << 8;
            const u32 p0 = u32(a[0] ^ b[0]) | u32((a[2] ^ b[2]) & 0xF) << 8;
            // Exactly one member of each of the 12 pairs changes, so the two differences are
            // complements of each other.
            EXPECT_EQ(p0 ^ p1, 0xFFFu);
            const u32 k = u32(bit) + 8 * (width == 1 ? byte % 2 : 1 - byte % 2);
            // The address is 16 times the word number plus the bit in the word. Byte 2 bit 0 at
            // width 1 is address 16, so P1 changes by 0x010 and P0 by 0xFEF, which matches the
            // worked vector {0xEF, 0x10, 0x0F}.
            EXPECT_EQ(p1, 16 * u32(byte / 2) + k);
        }
}

// Codes over bit addresses: a flipped bit changes them by its own address.
TEST(ParityCodes, BitAddressCodesNameAFlippedBit) {
    struct Case {
        const char* what;
        std::size_t n;
        std::function<u32(const u8*)> code;
        std::function<u32(u32 address)> change;  // of the code, for the bit at address 8 x byte + bit
    };
    // Numbers the bytes of each four-byte group from the other end and keeps the bit in the byte,
    // as the big-endian words need. Address 0 becomes 24.
    auto reversedGroups = [](u32 a) { return (a & ~31u) | ((3 - ((a >> 3) & 3)) << 3) | (a & 7); };
    // Codes holding the P0 side change by the complement of the address: calculate_ecc2 over 11
    // bits, the upper half of the parity word over 12. The chunk code gives the byte number alone,
    // so its expected change drops the three bit-in-byte bits.
    const Case cases[] = {
        {"Hamming256Ecc2 bits 0-10", 256, [](const u8* d) { return u32(kz_bbt::Hamming256Ecc2(d)) & 0x7FF; },
         [](u32 a) { return a; }},
        {"calculate_ecc1", 256, [](const u8* d) { return u32(znq::calculate_ecc1(d)); }, [](u32 a) { return a; }},
        {"calculate_ecc2", 256, [](const u8* d) { return u32(znq::calculate_ecc2(d)); },
         [](u32 a) { return ~a & 0x7FF; }},
        {"GenerateECCandCRC_512 word", 512, [](const u8* d) { return pristane::GenerateECCandCRC_512(d).ecc; },
         [&](u32 a) { return reversedGroups(a) | (4095 - reversedGroups(a)) << 16; }},
        {"CalculateECC_SpareArea", 2048, [](const u8* d) { return hcc_effs::CalculateECC_SpareArea(d, 2048); },
         [](u32 a) { return 0xFFFFu * (a + 1); }},
        {"IceraChunkEcc16 position bits", 528,
         [](const u8* d) { return u32(icera::mphalnand_ECCCalculate(d, 528)) >> 4; }, [](u32 a) { return a >> 3; }},
    };
    std::mt19937 rng(3);
    for (const auto& c : cases)
        for (int round = 0; round < 16; ++round) {
            Bytes d = randomBytes(c.n, 40 + unsigned(round));
            const u32 before = c.code(d.data());
            const u32 a = u32(rng() % (8 * c.n));
            d[a / 8] ^= u8(1 << (a % 8));
            // These codes are XOR sums over the one bits, so the difference depends on the flipped
            // address and not on the rest of the data.
            EXPECT_EQ(before ^ c.code(d.data()), c.change(a)) << c.what << ", address " << a;
        }
}

// ---- placement ----

TEST(ParityCodes, LargeBlockPlacementAndItsRefusal) {
    const Bytes page = randomBytes(2048 + 64, 5);
    // The spare area begins as random bytes rather than a constant, so that a write outside the
    // code positions would show.
    Bytes spare(page.begin() + 2048, page.end());
    const Bytes before = spare;
    ASSERT_TRUE(znq::UpdateECCLargeBlk(std::span<const u8>(page.data(), 2048), spare));
    for (unsigned j = 0; j < 8; ++j) {
        // Eight blocks of 256 bytes share four spare groups of 16 bytes, two codes to a group at
        // offsets 8 and 12. Block 0 goes to 8, block 1 to 12, block 2 to 24 and block 7 to 60.
        const std::size_t at = 16 * (j / 2) + 8 + 4 * (j % 2);
        EXPECT_EQ(Bytes(spare.begin() + long(at), spare.begin() + long(at) + 4), kZnq(page.data() + 256 * j)) << j;
        // Once for each group, checks that the eight bytes in front of its codes are unchanged.
        if (j % 2 == 0) {
            EXPECT_EQ(Bytes(spare.begin() + long(at) - 8, spare.begin() + long(at)),
                      Bytes(before.begin() + long(at) - 8, before.begin() + long(at)));
        }
    }
    // A main area of fewer than 2048 bytes, or a spare area too small, is refused untouched.
    Bytes small = before;
    EXPECT_FALSE(znq::UpdateECCLargeBlk(std::span<const u8>(page.data(), 1024), small));
    EXPECT_EQ(small, before);
    // The last code occupies bytes 60 to 63, so 60 bytes of spare are four too few. The earlier
    // codes would fit, but nothing may be written.
    EXPECT_FALSE(znq::UpdateECCLargeBlk(std::span<const u8>(page.data(), 2048), std::span<u8>(small.data(), 60)));
    EXPECT_EQ(small, before);
}

// ---- the spare tag codes ----

TEST(ParityCodes, Bcm5892TagCodes) {
    u8 tag[2];
    // The 8-byte form: five bytes of content followed by 0xFF.
    const Bytes small = {0x42, 0x64, 0xD9, 0x12, 0x0F, 0xFF, 0xFF, 0xFF};
    bcm5892::TagCode(small.data(), 8, tag);
    EXPECT_EQ(Bytes(tag, tag + 2), Bytes({0xE2, 0xE2}));
    Bytes large(32, 0xFF);
    // The same five values as in the 8-byte tag, with 0x0F moved to the front, placed at offsets 1
    // to 5 of a 32-byte area of 0xFF. The expected codes differ, 0xE2 for the small form and 0xC2
    // for this one, so the two lengths cannot share one expectation.
    const u8 t[5] = {0x0F, 0x42, 0x64, 0xD9, 0x12};
    std::memcpy(large.data() + 1, t, 5);
    bcm5892::TagCode(large.data(), 32, tag);
    EXPECT_EQ(Bytes(tag, tag + 2), Bytes({0xC2, 0xC2}));
}

}  // namespace
