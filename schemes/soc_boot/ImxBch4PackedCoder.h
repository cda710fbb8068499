// The BCH-4 packed page coder of the i.MX6 BCH-4 boot areas.
#pragma once
#include <vector>

#include "BadBlockMgr.h"
#include "ImxPageCoder.h"

namespace imxboot {

// BCH-4 packed: 10 metadata bytes and the main bytes as one bit stream from
// raw byte 0, each 512-byte chunk followed directly by its 52 parity bits;
// metadata byte 0 carries the nibbles at the bad-block marker offset x (the
// one whose nibbles the stream puts on raw byte M), raw byte M reads 0xFF.
// The packer's two work buffers are taken from the host for each page.
class Bch4PackedCoder : public PageCoder {
public:
    static constexpr UL kMeta = 10, kWork = 8192;

    Bch4PackedCoder(BadBlockMgr& owner, const char* file) : m_owner(owner), m_file(file) {}

    void SetMarker(UL x) { m_marker = x; }
    // The one marker offset the packed page reads back from: the one whose
    // nibbles land on raw byte M (0 where the layout is open).
    UL MarkerOffset() const;
    bool KnownAnswer() override { return true; }
    bool Fits(UL pageBytes) const override;
    UL EntriesEnd() const override { return kMeta + m_owner.m_mainarea_sz_bytes; }
    void EncodePage(UC* page, UL pageBytes) override { Gen_Ecc_Page(page, pageBytes); }
    const UC* LastCode(const UC* page, UL pageBytes, UL& bytes) const override;
    const UC* ReadView(const UC* raw, UL page) override;
    void Gen_Ecc_Page(UC* page, UL pageBytes);

    UL m_marker = 0;

private:
    BadBlockMgr& m_owner;
    const char* m_file;
    std::vector<UC> m_view;
};

}  // namespace imxboot
