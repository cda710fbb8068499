#include "mtk/MtkImageReader.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "byteorder.h"

namespace mtk {

u64 ImageReader::DataToRaw(u64 dataOffset) const {
    const u64 main = m_owner.m_mainarea_sz_bytes, page = m_owner.m_page_sz_bytes;
    return main ? dataOffset + (dataOffset / main) * (page - main) : dataOffset;
}

u64 ImageReader::TryRaw(u64 offset, std::span<u8> out) const {
    u64 got = 0;
    // ImageBufGet takes a 32-bit count: long reads go in pieces.
    while (got < out.size()) {
        const u32 want = u32(std::min<u64>(out.size() - got, 0x40000000u));
        u8* dst = out.data() + got;
        u8* p = dst;
        const u32 n = m_owner.m_flashapi_p->ImageBufGet(offset + got, &p, want);
        if (p != dst) return got;  // the host must copy into the buffer it was given
        got += std::min<u32>(n, want);
        if (n < want) break;
    }
    return got;
}

u64 ImageReader::TryData(u64 dataOffset, std::span<u8> out) const {
    const u64 main = m_owner.m_mainarea_sz_bytes;
    if (!main) return 0;
    u64 got = 0;
    while (got < out.size()) {
        const u64 at = dataOffset + got;
        const u64 run = std::min<u64>(main - at % main, out.size() - got);  // up to the end of this main area
        const u64 n = TryRaw(DataToRaw(at), out.subspan(size_t(got), size_t(run)));
        got += n;
        if (n < run) break;
    }
    return got;
}

namespace {
void cutShort(BadBlockMgr& owner, const char* file, US line, const char* what, u64 offset, u64 got, u64 want) {
    char msg[200];
    std::snprintf(msg, sizeof msg, "Image ends in %s at image offset %" PRIu64 ": %" PRIu64 " of %" PRIu64 " bytes.",
                  what, offset, got, want);
    owner.Raise(552, line, file, msg);
}
}  // namespace

void ImageReader::Raw(u64 offset, std::span<u8> out, const char* what) const {
    const u64 got = TryRaw(offset, out);
    if (got != out.size()) cutShort(m_owner, m_file, __LINE__, what, offset, got, out.size());
}

void ImageReader::Data(u64 dataOffset, std::span<u8> out, const char* what) const {
    const u64 got = TryData(dataOffset, out);
    if (got != out.size()) cutShort(m_owner, m_file, __LINE__, what, DataToRaw(dataOffset), got, out.size());
}

void ImageReader::Swap16(std::span<u8> bytes) const {
    if (m_owner.m_bytes_per_word != 2) return;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

u32 ImageReader::RawU32(u64 offset, const char* what) const {
    u8 b[4];
    Raw(offset, b, what);
    Swap16(b);
    return bo::load_le32(b);
}

}  // namespace mtk
