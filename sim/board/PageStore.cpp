#include "PageStore.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace sim {

// The slabs pages are cut from, with the pages alive in them; a store that
// goes before its last page leaves them to that page.
struct PageStore::Slabs {
    PageStore* store;
    std::vector<std::pair<void*, size_t>> blocks;
    size_t live = 0;
    ~Slabs() {
        for (auto [b, n] : blocks) ::munmap(b, n);
    }
};

namespace {

// A 64-bit mix of the page in four lanes of eight bytes (host order: only
// equality matters).
u64 pageHash(const u8* p, u32 n) {
    u64 h[4] = {0x9E3779B97F4A7C15ull ^ n, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull};
    u32 i = 0;
    for (; i + 32 <= n; i += 32)
        for (int l = 0; l < 4; ++l) {
            u64 w;
            std::memcpy(&w, p + i + 8 * l, 8);
            h[l] = (h[l] ^ w) * 0xFF51AFD7ED558CCDull;
            h[l] ^= h[l] >> 29;
        }
    u64 r = h[0] ^ (h[1] * 31) ^ (h[2] * 961) ^ (h[3] * 29791);
    for (; i < n; ++i) r = (r ^ p[i]) * 0x100000001B3ull;
    return r ^ (r >> 31);
}

// Slabs grow from 16 KiB (a job that stores a few pages maps and clears
// little) to 2 MiB: a full part's pages cost a few hundred mappings instead of
// a quarter million allocations and page faults.
constexpr size_t kFirstSlabBytes = size_t(16) << 10;
constexpr size_t kSlabBytes = size_t(2) << 20;

}  // namespace

PageStore::PageStore(u32 pageBytes)
    : m_pageBytes(pageBytes),
      m_stride((sizeof(Page) + pageBytes + 63) & ~size_t(63)),
      m_erased(pageBytes, 0xFF),
      m_slabs(new Slabs{this, {}}) {}

PageStore::~PageStore() {
    // Parts release their pages first; pages still held keep their slabs.
    if (m_slabs->live == 0) delete m_slabs;
    else m_slabs->store = nullptr;
}

void PageStore::Ref::drop() {
    if (--m_p->refs == 0) {
        Slabs* s = m_p->slabs;
        if (s->store) s->store->release(m_p);
        else if (--s->live == 0) delete s;
    }
    m_p = nullptr;
}

PageStore::Page* PageStore::allocate() {
    ++m_slabs->live;
    if (!m_free.empty()) {
        Page* p = m_free.back();
        m_free.pop_back();
        return p;
    }
    if (static_cast<size_t>(m_end - m_next) < m_stride) {  // no pointer formed past the slab (none yet: both null)
        // Mapped whole and filled in at once: one call instead of a fault per page.
        const size_t bytes = std::max(m_slabBytes ? std::min(2 * m_slabBytes, kSlabBytes) : kFirstSlabBytes, m_stride);
        void* b = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (b == MAP_FAILED) {
            --m_slabs->live;
            throw std::bad_alloc();
        }
        m_slabs->blocks.push_back({b, bytes});
        m_slabBytes = bytes;
        m_next = static_cast<u8*>(b);
        m_end = m_next + bytes;
    }
    Page* p = reinterpret_cast<Page*>(m_next);
    m_next += m_stride;
    return p;
}

PageStore::Ref PageStore::intern(const u8* bytes) {
    // The sockets of a gang store the same page one after another.
    if (m_last && std::memcmp(m_last->bytes(), bytes, m_pageBytes) == 0) return Ref(m_last);
    const u64 h = pageHash(bytes, m_pageBytes);
    auto [b, e] = m_index.equal_range(h);
    for (auto it = b; it != e; ++it)
        if (std::memcmp(it->second->bytes(), bytes, m_pageBytes) == 0) return Ref(m_last = it->second);
    Page* p = new (allocate()) Page{m_slabs, h, 0};
    std::memcpy(p->bytes(), bytes, m_pageBytes);
    m_index.emplace(h, p);
    return Ref(m_last = p);
}

void PageStore::release(Page* p) {
    if (p == m_last) m_last = nullptr;
    auto [b, e] = m_index.equal_range(p->hash);
    for (auto it = b; it != e; ++it)
        if (it->second == p) {
            m_index.erase(it);
            break;
        }
    --m_slabs->live;
    m_free.push_back(p);
}

}  // namespace sim
