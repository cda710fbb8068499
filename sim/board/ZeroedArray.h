// A fixed-size array whose memory is zero when it is made: taken from the
// system as fresh anonymous pages, which are zero and cost nothing until
// touched (a part's per-row tables are mostly never touched). Building one is
// a single mapping instead of writing every element.
//
// Zero bytes must be T's empty value. Elements are not destroyed: T is
// trivially destructible, or its owner empties every element it filled
// (leaving it all zero) before the array goes.
#pragma once
#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <type_traits>

namespace sim {

template <class T>
class ZeroedArray {
public:
    explicit ZeroedArray(size_t n) : m_n(n) {
        if (n == 0) return;
        void* p = ::mmap(nullptr, bytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        m_p = static_cast<T*>(p);
    }
    ~ZeroedArray() {
        if (m_p) ::munmap(m_p, bytes());
    }
    ZeroedArray(const ZeroedArray&) = delete;
    ZeroedArray& operator=(const ZeroedArray&) = delete;

    size_t size() const { return m_n; }
    T& operator[](size_t i) { return m_p[i]; }
    const T& operator[](size_t i) const { return m_p[i]; }

private:
    size_t bytes() const { return m_n * sizeof(T); }
    T* m_p = nullptr;
    size_t m_n;
};

}  // namespace sim
