#include "ImxBch8Coder.h"

#include <cstring>

#include "BchCodes.h"

namespace imxboot {

namespace {
// A later chunk of 512 bytes 0xFF codes to these 13 bytes.
constexpr UC kBch8AllOnes[13] = {0x08, 0x75, 0x8B, 0x6F, 0x48, 0x36, 0xA6, 0xBC, 0x16, 0x61, 0x58, 0xDB, 0x52};
}  // namespace

Bch8Coder::~Bch8Coder() { ReleaseBuffers(); }

void* Bch8Coder::Take(void*& slot, UL bytes, US line, const char* message) {
    if (!slot) {
        slot = m_owner.m_flashapi_p->MemAlloc(bytes);
        if (!slot) m_owner.Raise(553, line, m_file, message);
        else std::memset(slot, 0, bytes);
    }
    return slot;
}

void Bch8Coder::Free(void*& slot) {
    if (slot && m_owner.m_flashapi_p) m_owner.m_flashapi_p->MemFree(slot);
    slot = nullptr;
}

void Bch8Coder::SetUp() {
    constexpr UL kTable = 32768, kMatrix = 43268;
    if (!Take(m_index_of, kTable, __LINE__, "Malloc for index_of is not successful.")) return;
    if (!Take(m_alpha_to, kTable, __LINE__, "Malloc for alpah_to is not successful.")) return;
    if (!Take(m_TG, kMatrix, __LINE__, "Malloc for TG is not successful.")) return;
    if (!Take(m_TGR_Temp, kMatrix, __LINE__, "Malloc for TGR_Temp is not successful.")) return;
    if (!Take(m_TGR, kMatrix, __LINE__, "Malloc for TGR is not successful.")) return;
    {
        // The generator's two work arrays, returned before it ends (a raise included).
        struct Work {
            Bch8Coder& c;
            void* roots = nullptr;
            void* rootsTrue = nullptr;
            ~Work() { c.Free(rootsTrue), c.Free(roots); }
        } w{*this};
        if (!Take(w.roots, kTable, __LINE__, "Malloc for gen_roots is not successful.")) return;
        if (!Take(w.rootsTrue, kTable, __LINE__, "Malloc for gen_roots_true is not successful.")) return;
    }
    // Only the step matrix and the log table stay.
    Free(m_alpha_to);
    Free(m_TG);
    Free(m_TGR_Temp);
    if (!Take(m_dataBits, 32764, __LINE__, "Malloc for dataBits is not successful.")) return;
    for (void*& lane : m_dataP)
        if (!Take(lane, kTable, __LINE__, "Malloc for dataP[j] is not successful.")) return;
    m_FirstCall = true;
}

bool Bch8Coder::KnownAnswer() {
    UC chunk[kData], ecc[kEcc];
    std::memset(chunk, 0xFF, sizeof chunk);
    BCH_8bits_m13(chunk, ecc, 1);
    return std::memcmp(ecc, kBch8AllOnes, kEcc) == 0;
}

void Bch8Coder::BCH_8bits_m13(const UC* data, UC* ecc, int flag) {
    if (m_FirstCall) {
        if (!m_dataBits || !m_dataP[0] || !m_TGR) {
            m_owner.Raise(553, __LINE__, m_file, "Malloc for dataBits/dataP/TGR was not successful.");
            return;
        }
        m_FirstCall = false;
    }
    ImxBch8Encoder::BCH_8bits_m13(data, ecc, flag);
}

void Bch8Coder::EncodePage(UC* page, UL pageBytes) {
    if (!Fits(pageBytes)) return;
    for (UL j = 0; j < Chunks(pageBytes); ++j)
        BCH_8bits_m13(page + kMeta + kStride * j, page + kMeta + kData + kStride * j,
                      j == 0 ? 0 : int(kMeta + kStride * j));
}

const UC* Bch8Coder::LastCode(const UC* page, UL pageBytes, UL& bytes) const {
    bytes = kEcc;
    const UL c = Chunks(pageBytes);
    return page + kMeta + kData + kStride * (c ? c - 1 : 0);
}

UL Bch8Coder::HeldMask() const {
    UL m = 0;
    if (m_dataBits) m |= 1;
    if (m_alpha_to) m |= 2;
    if (m_index_of) m |= 4;
    if (m_TG) m |= 8;
    if (m_TGR_Temp) m |= 0x10;
    if (m_TGR) m |= 0x20;
    for (void* lane : m_dataP)
        if (lane) m |= 0x40;
    return m;
}

UL Bch8Coder::ReleaseBuffers() {
    const UL held = HeldMask();
    Free(m_dataBits);
    Free(m_alpha_to);
    Free(m_index_of);
    Free(m_TG);
    Free(m_TGR_Temp);
    Free(m_TGR);
    for (void*& lane : m_dataP) Free(lane);
    return held;
}

}  // namespace imxboot
