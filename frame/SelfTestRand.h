// The page-RAM self-test's random words: the sequence the C library's rand()
// gives from its default seed, an additive feedback generator over the last
// 31 values: r[0] = 1, r[i] = 16807 r[i-1] mod (2^31 - 1) for i < 31,
// r[i] = r[i-31] for i = 31..33, then r[i] = r[i-31] + r[i-3] mod 2^32; the
// outputs are r[i] >> 1 from i = 344 on.
#pragma once
#include <cstring>

#include "types.h"

class SelfTestRand {
public:
    SelfTestRand() { reset(); }

    void reset() {
        u32 r[344];
        r[0] = 1;
        for (int i = 1; i < 31; ++i) r[i] = u32(u64(16807) * r[i - 1] % 2147483647u);
        for (int i = 31; i < 34; ++i) r[i] = r[i - 31];
        for (int i = 34; i < 344; ++i) r[i] = r[i - 31] + r[i - 3];  // not output
        std::memcpy(m_t, r + 344 - kHist, sizeof(u32) * kHist);
    }
    // One output.
    u32 operator()() {
        u32 v = 0;
        addTo(&v, 1);
        return v;
    }
    // buf[k] += the next n outputs, in order.
    void addTo(u32* buf, u32 n) {
        while (n) {
            const u32 m = n < kChunk ? n : kChunk;
            // Four at a time by r[i] = r[i-12] + r[i-31] + r[i-34] + r[i-37] + r[i-40]
            // (the recurrence applied to r[i-3], r[i-6] and r[i-9]).
            u32 k = 0;
            for (; k + 4 <= m; k += 4) {
                const Lanes v = at(k + 28) + at(k + 9) + at(k + 6) + at(k + 3) + at(k);
                std::memcpy(m_t + kHist + k, &v, sizeof v);
                Lanes b;
                std::memcpy(&b, buf + k, sizeof b);
                b += v >> 1;
                std::memcpy(buf + k, &b, sizeof b);
            }
            for (; k < m; ++k) {
                const u32 v = m_t[kHist + k] = m_t[kHist + k - 3] + m_t[kHist + k - 31];
                buf[k] += v >> 1;
            }
            std::memmove(m_t, m_t + m, sizeof(u32) * kHist);
            buf += m, n -= m;
        }
    }

private:
    // m_t[0, 40) holds the last 40 values, oldest first; a chunk's follow them.
    static constexpr u32 kHist = 40, kChunk = 512;
    using Lanes = u32 __attribute__((vector_size(16)));
    Lanes at(u32 i) const {
        Lanes v;
        std::memcpy(&v, m_t + i, sizeof v);
        return v;
    }
    u32 m_t[kHist + kChunk];
};
