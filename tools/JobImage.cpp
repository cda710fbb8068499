#include "JobImage.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "JobArguments.h"
#include "JobOtp.h"

namespace nandjob {
namespace {

// The demo's data: distinct main bytes per page, the spare area erased (no
// bad-block marks in the image).
void generateImage(u8* img, u32 blocks) {
    const sim::NandGeometry g;
    u64 x = 0x9E3779B97F4A7C15ull;
    for (u64 row = 0; row < u64(blocks) * g.pagesPerBlock; ++row) {
        u8* page = img + row * g.pageBytes();
        for (u32 i = 0; i < g.mainBytes; ++i) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            page[i] = u8(x >> 24);
        }
        std::memset(page + g.mainBytes, 0xFF, g.spareBytes);
    }
}

// Whether the file's bytes [from, to) are all 0xFF (nothing: the read
// failed), read in pieces that grow from a few hundred bytes: a block that
// holds data usually shows it in its first bytes.
constexpr size_t kScanChunk = size_t(64) << 10;
std::optional<bool> fileErased(int fd, u64 from, u64 to, std::vector<u8>& chunk) {
    for (size_t piece = 512; from < to; piece = std::min(2 * piece, chunk.size())) {
        const ssize_t n = ::pread(fd, chunk.data(), size_t(std::min<u64>(piece, to - from)), off_t(from));
        if (n <= 0) return std::nullopt;
        if (!allErased(chunk.data(), u64(n))) return false;
        from += u64(n);
    }
    return true;
}

}  // namespace

PartImage::PartImage(const std::string& path, u32 generated) {
    const sim::NandGeometry g;
    const u64 partBytes = kBlockBytes * g.totalBlocks();
    u64 size = u64(generated) * kBlockBytes;
    int fd = -1;
    if (!path.empty()) {
        if (auto why = pageFileFault(path, {"the image", "an image file", "the part"}, partBytes, size))
            throw UsageError("--image " + path + ": " + *why);
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw UsageError("--image " + path + ": cannot open the file");
    }
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } closer{fd};
    m_fileBlocks = u32((size + kBlockBytes - 1) / kBlockBytes);
    const u64 dataBytes = u64(m_fileBlocks) * kBlockBytes;
    // Reserved inaccessible: the file's pages and the padding behind them
    // are mapped now, the erased pages by present().
    void* base = ::mmap(nullptr, partBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) throw JobError("cannot map the part's image");
    m_base = static_cast<u8*>(base);
    m_size = partBytes;
    const u64 os = u64(::sysconf(_SC_PAGESIZE));
    // The padding up to the first whole memory page of the erased pages.
    m_erasedFrom = std::min(partBytes, (dataBytes + os - 1) / os * os);
    if (fd >= 0) {
        // The file's whole memory pages are mapped from the file; its last
        // partial page is copied into the memory behind them.
        m_fileMapped = size / os * os;
        if (m_erasedFrom > m_fileMapped &&
            ::mprotect(m_base + m_fileMapped, m_erasedFrom - m_fileMapped, PROT_READ | PROT_WRITE) != 0) {
            unmap();
            throw JobError("cannot map the part's image");
        }
        if (m_fileMapped &&
            ::mmap(m_base, m_fileMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
            unmap();
            throw UsageError("--image " + path + ": cannot map the image");
        }
        for (u64 at = m_fileMapped; at < size;) {
            const ssize_t n = ::pread(fd, m_base + at, size - at, off_t(at));
            if (n <= 0) {
                unmap();
                throw UsageError("--image " + path + ": read failed");
            }
            at += u64(n);
        }
    } else {
        if (m_erasedFrom && ::mprotect(m_base, m_erasedFrom, PROT_READ | PROT_WRITE) != 0) {
            unmap();
            throw JobError("cannot map the part's image");
        }
        if (generated) generateImage(m_base, generated);
    }
    std::memset(m_base + size, 0xFF, m_erasedFrom - size);
    m_fileBytes = size;
    if (fd >= 0) {  // kept open for findData()
        m_path = path;
        m_fd = std::exchange(closer.fd, -1);
    } else {
        findData();  // the generated blocks, before the module can change them
    }
}

void PartImage::findData() {
    // The file's blocks are read from the file (the padding is erased): the
    // mapping's pages stay untouched until the job uses them, and what the
    // module writes into them changes nothing here.
    const sim::NandGeometry g;
    m_holds.assign(g.totalBlocks(), false);
    m_dataBlocks = 0;
    std::vector<u8> chunk(m_fd >= 0 ? kScanChunk : 0);
    for (u32 b = 0; b < m_fileBlocks; ++b) {
        const u64 from = u64(b) * kBlockBytes, to = std::min(m_fileBytes, from + kBlockBytes);
        const std::optional<bool> erased = m_fd >= 0 ? fileErased(m_fd, from, to, chunk)
                                                     : allErased(m_base + from, to - from);
        if (!erased) throw JobError("--image " + m_path + ": read failed");
        m_holds[b] = !*erased;
        if (m_holds[b]) ++m_dataBlocks;
    }
    m_found = true;
}

bool PartImage::erasedAt(const u8* p, u64 n) const {
    if (p < m_base || p + n > m_base + m_size) return false;
    found();
    const u64 off = u64(p - m_base);
    for (u64 b = off / kBlockBytes; b <= (off + n - 1) / kBlockBytes; ++b)
        if (m_holds[b]) return false;
    return true;
}

void PartImage::release(u64 off, u64 n) {
    const u64 os = u64(::sysconf(_SC_PAGESIZE));
    const u64 b = (off + os - 1) / os * os, e = std::min(off + n, m_size) / os * os;
    if (b < std::min(e, m_fileMapped)) ::madvise(m_base + b, std::min(e, m_fileMapped) - b, MADV_DONTNEED);
    const u64 eb = std::max(b, m_erasedFrom);
    if (eb < e) ::madvise(m_base + eb, e - eb, MADV_DONTNEED);
}

void PartImage::mapErased() {
    constexpr u64 kChunk = 2u << 20;
    m_presented = true;
    if (m_erasedFrom >= m_size) return;
    const int fd = ::memfd_create("nandjob-erased", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, off_t(kChunk)) != 0) {
        if (fd >= 0) ::close(fd);
        unmap();
        throw JobError("cannot map the part's erased pages");
    }
    // Filled by writes (no page faults), then mapped privately chunk by chunk.
    bool ok = true;
    {
        std::vector<u8> ff(size_t(64) << 10, 0xFF);
        for (u64 at = 0; ok && at < kChunk; at += ff.size())
            ok = ::pwrite(fd, ff.data(), ff.size(), off_t(at)) == ssize_t(ff.size());
    }
    for (u64 at = m_erasedFrom; ok && at < m_size; at += kChunk)
        ok = ::mmap(m_base + at, std::min(kChunk, m_size - at), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd,
                    0) != MAP_FAILED;
    ::close(fd);
    if (!ok) {
        unmap();
        throw JobError("cannot map the part's erased pages");
    }
}

void PartImage::unmap() {
    if (m_base) ::munmap(m_base, m_size);
    m_base = nullptr;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

}  // namespace nandjob
