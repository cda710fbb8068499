// Reads of the image for the MTK schemes, through the host's ImageBufGet with
// the byte count checked: every read asks for a count and is short when fewer
// bytes come back (the image ends first). Offsets are raw image offsets (main
// and spare bytes of every page) or data offsets, which count main-area bytes
// only and step over the spare bytes of every page before them. On a 16-bit
// bus the target reads its fields with the bytes of every 16-bit word
// exchanged; the swapping reads do so.
#pragma once
#include <span>

#include "BadBlockMgr.h"

namespace mtk {

class ImageReader {
public:
    // Errors name `file` (the scheme's file text).
    ImageReader(BadBlockMgr& owner, const char* file) : m_owner(owner), m_file(file) {}

    // Raw image offset of a data offset.
    u64 DataToRaw(u64 dataOffset) const;

    // The bytes delivered into `out` (out.size() when the image holds them all).
    u64 TryRaw(u64 offset, std::span<u8> out) const;
    u64 TryData(u64 dataOffset, std::span<u8> out) const;
    // The same, raising 552 naming `what` when the image ends first.
    void Raw(u64 offset, std::span<u8> out, const char* what) const;
    void Data(u64 dataOffset, std::span<u8> out, const char* what) const;

    // Exchanges the bytes of every 16-bit word on a 16-bit bus.
    void Swap16(std::span<u8> bytes) const;
    // A little-endian u32 as the target reads it (the word bytes exchanged
    // first on a 16-bit bus), at a raw offset; 552 naming `what` when short.
    u32 RawU32(u64 offset, const char* what) const;

private:
    BadBlockMgr& m_owner;
    const char* m_file;
};

}  // namespace mtk
