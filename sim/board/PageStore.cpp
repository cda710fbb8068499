#include "PageStore.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace sim {

struct PageStore::Page {
    PageStore* store;
    u64 hash;
    u32 refs;
    u8* bytes() { return reinterpret_cast<u8*>(this + 1); }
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

}  // namespace

PageStore::PageStore(u32 pageBytes) : m_pageBytes(pageBytes), m_erased(pageBytes, 0xFF) {}

PageStore::~PageStore() {
    // Parts release their pages first; anything left is freed with the store.
    for (auto& [h, p] : m_index) {
        p->store = nullptr;
    }
}

void PageStore::Ref::acquire() {
    if (m_p) ++m_p->refs;
}

void PageStore::Ref::reset() {
    if (m_p && --m_p->refs == 0) {
        if (m_p->store) m_p->store->release(m_p);
        else std::free(m_p);
    }
    m_p = nullptr;
}

const u8* PageStore::Ref::data() const { return m_p ? m_p->bytes() : nullptr; }

PageStore::Ref PageStore::intern(const u8* bytes) {
    // The sockets of a gang store the same page one after another.
    if (m_last && std::memcmp(m_last->bytes(), bytes, m_pageBytes) == 0) return Ref(m_last);
    const u64 h = pageHash(bytes, m_pageBytes);
    auto [b, e] = m_index.equal_range(h);
    for (auto it = b; it != e; ++it)
        if (std::memcmp(it->second->bytes(), bytes, m_pageBytes) == 0) return Ref(m_last = it->second);
    void* mem = std::malloc(sizeof(Page) + m_pageBytes);
    if (!mem) throw std::bad_alloc();
    Page* p = new (mem) Page{this, h, 0};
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
    std::free(p);
}

}  // namespace sim
