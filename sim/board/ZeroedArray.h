// Fixed-size arrays whose memory is zero when it is made: taken from the
// system as fresh anonymous pages, which are zero and cost nothing until
// touched (a part's per-row tables are mostly never touched). Building them is
// a single mapping instead of writing every element; the arrays one owner
// needs share one mapping (one map and one unmap for all).
//
// Zero bytes must be T's empty value. Elements are not destroyed: T is
// trivially destructible, or its owner empties every element it filled
// (leaving it all zero) before the memory goes.
#pragma once
#include <sys/mman.h>

#include <cstddef>
#include <new>

namespace sim {

// n elements of T in zeroed memory (a view: the memory is a ZeroedMemory's).
template <class T>
class ZeroedArray {
public:
    ZeroedArray(T* p, size_t n) : m_p(p), m_n(n) {}

    size_t size() const { return m_n; }
    T& operator[](size_t i) { return m_p[i]; }
    const T& operator[](size_t i) const { return m_p[i]; }

private:
    T* m_p;
    size_t m_n;
};

class ZeroedMemory {
public:
    explicit ZeroedMemory(size_t bytes) : m_bytes(bytes) {
        if (bytes == 0) return;
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        m_p = static_cast<unsigned char*>(p);
    }
    ~ZeroedMemory() {
        if (m_p) ::munmap(m_p, m_bytes);
    }
    ZeroedMemory(const ZeroedMemory&) = delete;
    ZeroedMemory& operator=(const ZeroedMemory&) = delete;

    // n elements of T from byte offset at on (a multiple of T's alignment,
    // the array within the memory).
    template <class T>
    ZeroedArray<T> array(size_t at, size_t n) {
        return ZeroedArray<T>(n ? reinterpret_cast<T*>(m_p + at) : nullptr, n);
    }

private:
    unsigned char* m_p = nullptr;
    size_t m_bytes;
};

}  // namespace sim
