// Page contents shared between the parts of a board: equal pages are stored
// once (the normal case on a gang programmer: four sockets, one image) and
// freed when no part holds them any more (their room then serves the next
// pages stored; the store cuts pages from slabs that grow to 2 MiB). A stored
// page never changes; a part that changes a page stores the new contents.
#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include "types.h"

namespace sim {

class PageStore {
    struct Slabs;
    // A stored page: its header, then its bytes.
    struct Page {
        Slabs* slabs;
        u64 hash;
        u32 refs;
        u8* bytes() { return reinterpret_cast<u8*>(this + 1); }
    };

public:
    explicit PageStore(u32 pageBytes);
    ~PageStore();
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    // A part's hold on stored contents (empty: none).
    class Ref {
    public:
        Ref() = default;
        Ref(const Ref& o) : m_p(o.m_p) { acquire(); }
        Ref(Ref&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
        Ref& operator=(Ref o) noexcept {
            std::swap(m_p, o.m_p);
            return *this;
        }
        ~Ref() { reset(); }
        void reset() {
            if (m_p) drop();  // most of a part's rows hold nothing
        }
        const u8* data() const { return m_p ? m_p->bytes() : nullptr; }
        explicit operator bool() const { return m_p != nullptr; }

    private:
        friend class PageStore;
        explicit Ref(Page* p) : m_p(p) { acquire(); }
        void acquire() {
            if (m_p) ++m_p->refs;
        }
        void drop();  // lets go of the page
        Page* m_p = nullptr;
    };

    u32 pageBytes() const { return m_pageBytes; }
    // The stored page equal to bytes[0 .. pageBytes), stored now if there is none.
    Ref intern(const u8* bytes);
    // Pages stored (each distinct contents once).
    size_t distinctPages() const { return m_index.size(); }
    // pageBytes bytes of 0xFF.
    const u8* erased() const { return m_erased.data(); }

private:
    Page* allocate();
    void release(Page* p);
    std::unordered_multimap<u64, Page*> m_index;
    u32 m_pageBytes;
    size_t m_stride;  // a page with its header, in its slab
    std::vector<u8> m_erased;
    Page* m_last = nullptr;  // the page stored or found last
    // Pages are cut from slabs; freed ones are used again.
    Slabs* m_slabs;
    std::vector<Page*> m_free;
    u8* m_next = nullptr;
    u8* m_end = nullptr;
    size_t m_slabBytes = 0;  // the last slab's size
};

}  // namespace sim
