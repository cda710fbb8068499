// The host's image of the part for one job, mapped from the job's data file.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "NandPart.h"
#include "types.h"

namespace nandjob {

// Whether every byte of [p, p + n) is 0xFF (erased): the first is, and each
// equals the one before it.
inline bool allErased(const u8* p, u64 n) { return n == 0 || (p[0] == 0xFF && std::memcmp(p, p + 1, n - 1) == 0); }

// The part's whole image as the host holds it: the data file's blocks (the
// last one padded with 0xFF), then erased pages to the part's end. The file is
// mapped privately (a window the module writes into changes nothing in the
// file); the erased pages are one small erased buffer mapped over and over, so
// that they take no memory of their own, once the job first hands out a
// pointer into the image (a job that never reads it, a power-up alone, does
// without those mappings; until then they are inaccessible, so that a read
// that bypassed data() fails loudly). The job drops the pages of each window
// it is done with, so that the image takes memory only for the windows in use.
class PartImage {
public:
    // path empty: no data file (the image is erased); generated: the demo's blocks.
    PartImage(const std::string& path, u32 generated);
    ~PartImage() { unmap(); }
    PartImage(const PartImage&) = delete;
    PartImage& operator=(const PartImage&) = delete;

    // The whole image, every page readable (programs and verifies only read it).
    u8* data() const {
        present();
        return m_base;
    }
    // Where the image is and its size, without mapping its erased pages.
    const u8* base() const { return m_base; }
    u64 size() const { return m_size; }
    // The erased pages mapped (the first call maps them).
    void present() const {
        if (!m_presented) const_cast<PartImage*>(this)->mapErased();
    }
    // The data file's blocks (0 without a file), and how many of them hold data.
    u32 fileBlocks() const { return m_fileBlocks; }
    u32 dataBlocks() const {
        found();
        return m_dataBlocks;
    }
    // Whether image block b holds data (a byte that is not 0xFF).
    bool holdsData(u32 b) const {
        found();
        return b < m_holds.size() && m_holds[b];
    }
    bool contains(const u8* p) const { return p >= m_base && p < m_base + m_size; }
    // Whether [p, p + n) lies in the image on blocks that hold no data.
    bool erasedAt(const u8* p, u64 n) const;
    // The job is done with [off, off + n): those pages read from the file (or
    // the erased buffer) again when next used.
    void release(u64 off, u64 n);

    static inline const u64 kBlockBytes = u64(sim::NandGeometry().pagesPerBlock) * sim::NandGeometry().pageBytes();

private:
    // Which blocks hold data, found when first asked (a job that never asks,
    // a power-up alone, reads nothing of the file).
    void found() const {
        if (!m_found) const_cast<PartImage*>(this)->findData();
    }
    void findData();
    bool m_found = false;
    int m_fd = -1;  // the data file, read by findData()
    std::string m_path;
    u64 m_fileBytes = 0;
    // One erased buffer, mapped privately over [m_erasedFrom, m_size).
    void mapErased();
    bool m_presented = false;
    void unmap();
    u8* m_base = nullptr;
    u64 m_size = 0, m_fileMapped = 0, m_erasedFrom = 0;
    u32 m_fileBlocks = 0, m_dataBlocks = 0;
    std::vector<bool> m_holds;
};

}  // namespace nandjob
