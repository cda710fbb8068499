#include "GaloisField.h"

namespace ecc {

GaloisField::GaloisField(int m, u32 poly) : m_m(m), m_poly(poly), m_n(0) {
    if (!gfIsPrimitive(m, poly)) return;
    m_n = (1u << m) - 1;
    m_exp.resize(2 * std::size_t(m_n));
    m_log.assign(std::size_t(m_n) + 1, 0);
    u32 a = 1;
    for (u32 e = 0; e < m_n; ++e) {
        m_exp[e] = u16(a);
        m_exp[e + m_n] = u16(a);
        m_log[a] = u16(e);
        a <<= 1;
        if ((a >> m) & 1) a ^= poly;
    }
}

u32 GaloisField::pow(u32 a, u64 e) const {
    if (!a) return e == 0 ? 1 : 0;
    return m_exp[(u64(m_log[a]) * (e % m_n)) % m_n];
}

}  // namespace ecc
