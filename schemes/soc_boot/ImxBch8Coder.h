// The BCH-8 page coder of the i.MX28 and i.MX6 boot areas.
#pragma once
#include "BadBlockMgr.h"
#include "ImxPageCoder.h"

namespace imxboot {

// BCH-8 behind 10 metadata bytes: chunk j's 512 data bytes at 10 + 525j, its
// 13 ECC bytes at 522 + 525j; chunk 0's code covers the metadata too. The
// encoder's host buffers are taken at set-up in the order and sizes the
// controller's encoder keeps them, and returned with the scheme.
class Bch8Coder : public PageCoder {
public:
    static constexpr UL kMeta = 10, kData = 512, kEcc = 13, kStride = kData + kEcc;

    Bch8Coder(BadBlockMgr& owner, const char* file) : m_owner(owner), m_file(file) {}
    ~Bch8Coder() override;

    void SetUp() override;
    bool KnownAnswer() override;
    bool Fits(UL pageBytes) const override {
        return pageBytes >= 512 && kMeta + kStride * Chunks(pageBytes) <= pageBytes;
    }
    UL EntriesEnd() const override { return kMeta + kData; }
    void EncodePage(UC* page, UL pageBytes) override;
    const UC* LastCode(const UC* page, UL pageBytes, UL& bytes) const override;

    static UL Chunks(UL pageBytes) { return pageBytes / 512; }
    // One chunk: flag 0 is chunk 0 (the 10 bytes before data are coded first).
    void BCH_8bits_m13(const UC* data, UC* ecc, int flag);
    // What is still held: 1 dataBits, 2 the power table, 4 index_of, 8 TG,
    // 0x10 TGR_Temp, 0x20 TGR, 0x40 any dataP.
    UL HeldMask() const;
    UL ReleaseBuffers() override;

    // The encoder's buffers (host memory).
    void* m_index_of = nullptr;
    void* m_alpha_to = nullptr;
    void* m_TG = nullptr;
    void* m_TGR_Temp = nullptr;
    void* m_TGR = nullptr;
    void* m_dataBits = nullptr;
    void* m_dataP[8] = {};
    bool m_FirstCall = false;

private:
    void* Take(void*& slot, UL bytes, US line, const char* message);
    void Free(void*& slot);

    BadBlockMgr& m_owner;
    const char* m_file;
};

}  // namespace imxboot
