// The page coder of the i.MX boot areas: what turns a built page into the raw
// page with its ECC fields; each layout has a file of its own.
#pragma once
#include "types.h"

namespace imxboot {

// Turns a built page (main and spare bytes in page order) into the raw page
// the boot ROM reads, ECC fields included.
class PageCoder {
public:
    virtual ~PageCoder() = default;
    // The encoder's set-up in the scheme's Initialize (host buffers, tables).
    virtual void SetUp() {}
    // True when the encoder gives its known answer.
    virtual bool KnownAnswer() = 0;
    // True when every field of the code lies inside a raw page of this size.
    virtual bool Fits(UL pageBytes) const = 0;
    // Table entries must end at or before this byte (the first ECC field).
    virtual UL EntriesEnd() const = 0;
    // Codes every chunk of the page in place.
    virtual void EncodePage(UC* page, UL pageBytes) = 0;
    // The last chunk's code in an encoded page, and its length.
    virtual const UC* LastCode(const UC* page, UL pageBytes, UL& bytes) const = 0;
    // Returns the encoder's host buffers; the answer tells what was still held
    // (the bits of the scheme's destructor line).
    virtual UL ReleaseBuffers() { return 0; }
    // The page as built (metadata, then data) from page `page` of a block as
    // read back; the read-back finds its fields there.
    virtual const UC* ReadView(const UC* raw, UL /*page*/) { return raw; }
};

}  // namespace imxboot
