// Register access. Every register or register block the algorithm reaches is
// an hw::Reg<T>: a 32-bit bus address with pointer-like syntax whose reads and
// writes go through the installed bus.
#pragma once
#include <type_traits>

#include "types.h"

namespace hw {

using addr_t = u32;

// The bus: 8/16/32-bit accesses at a bus address. Installed once by the platform.
class Bus {
public:
    virtual ~Bus() = default;
    virtual u8 read8(addr_t a) = 0;
    virtual u16 read16(addr_t a) = 0;
    virtual u32 read32(addr_t a) = 0;
    virtual void write8(addr_t a, u8 v) = 0;
    virtual void write16(addr_t a, u16 v) = 0;
    virtual void write32(addr_t a, u32 v) = 0;

    // Block transfers: exactly the accesses they stand for, in order (a bus
    // may serve them in runs).
    // n 16-bit writes at a, of the elements at v (bytes zero-extended).
    virtual void writeRun16(addr_t a, const u8* v, u32 n) { eachWrite(a, v, n); }
    virtual void writeRun16(addr_t a, const u16* v, u32 n) { eachWrite(a, v, n); }
    // Compare cycles: per element a 16-bit write of it at data, then a 16-bit
    // read at port, up to and including the first read that is not zero.
    // Returns the elements done; last = that read (0 when every read was 0).
    virtual u32 compareRun16(addr_t data, addr_t port, const u8* v, u32 n, u16& last) {
        return eachCompare(data, port, v, n, last);
    }
    virtual u32 compareRun16(addr_t data, addr_t port, const u16* v, u32 n, u16& last) {
        return eachCompare(data, port, v, n, last);
    }

    // n 16-bit reads at a, the low byte of each into out (an 8-bit part's data).
    virtual void readRun16(addr_t a, u8* out, u32 n) {
        for (u32 i = 0; i < n; ++i) out[i] = u8(read16(a));
    }
    // 16-bit reads at port up to and including the first that is not zero, at
    // most n. Returns the reads made; last = that read (0 when every read was 0).
    virtual u32 scanRun16(addr_t port, u32 n, u16& last) {
        last = 0;
        for (u32 i = 0; i < n;)
            if (++i, (last = read16(port)) != 0) return i;
        return n;
    }

    // Status polls: 16-bit reads at port until one has no bit of mask set, at
    // most n; after each other read the processor idles idleRounds rounds
    // (plat::IdleRounds). Returns the reads made; last = the last read.
    virtual u32 pollRun16(addr_t port, u16 mask, u32 n, u32 idleRounds, u16& last);
    // n 32-bit writes at a, a + 4, ..., of the big-endian words at bytes
    // (4 n bytes): a block of RAM words filled from a byte image.
    virtual void writeWords32(addr_t a, const u8* bytes, u32 n);
    // 32-bit reads at a, a + 4, ... against the big-endian words at bytes, up
    // to and including the first that differs, at most n. Returns whether
    // every read matched.
    virtual bool checkWords32(addr_t a, const u8* bytes, u32 n);
    // 32-bit reads at a until one has no bit of mask set, at most n, back to
    // back. Returns the reads made; last = the last read.
    virtual u32 pollRun32(addr_t a, u32 mask, u32 n, u32& last);

    // A strobed port write: the 32-bit register ctrl read and written with
    // bits set, a 16-bit write of v at port, ctrl read and written with bits
    // clear (a command or address cycle under CLE or ALE).
    virtual void strobeWrite16(addr_t ctrl, u32 bits, addr_t port, u16 v);
    // Per-socket strobed cycles: for each of n cycles, the 16-bit registers
    // data[0..3] written with v[4 k .. 4 k + 3], the 16-bit select register
    // read and written 0xFFFF, strobeWrite16(ctrl, bits, port, 0), select
    // written back with what it read, and data[0..3] written 0.
    struct SocketCycles {
        addr_t data[4];
        addr_t select, ctrl, port;
        u32 bits;
    };
    virtual void socketStrobeRun16(const SocketCycles& r, const u16* v, u32 n);

protected:
    // The block transfers one access at a time.
    template <class E>
    void eachWrite(addr_t a, const E* v, u32 n) {
        for (u32 i = 0; i < n; ++i) write16(a, u16(v[i]));
    }
    template <class E>
    u32 eachCompare(addr_t data, addr_t port, const E* v, u32 n, u16& last) {
        last = 0;
        for (u32 i = 0; i < n;) {
            write16(data, u16(v[i++]));
            if ((last = read16(port)) != 0) return i;
        }
        return n;
    }
};

namespace detail {
extern Bus* g_bus;
}
// The installed bus (never null: an unset bus fails every access loudly).
inline Bus& bus() { return *detail::g_bus; }
// Installs b (nullptr restores the failing default); returns the previous one.
Bus* install(Bus* b);

template <class T>
inline T read(addr_t a) {
    static_assert(std::is_same_v<T, u8> || std::is_same_v<T, u16> || std::is_same_v<T, u32>);
    if constexpr (std::is_same_v<T, u8>) return bus().read8(a);
    else if constexpr (std::is_same_v<T, u16>) return bus().read16(a);
    else return bus().read32(a);
}

template <class T>
inline void write(addr_t a, T v) {
    static_assert(std::is_same_v<T, u8> || std::is_same_v<T, u16> || std::is_same_v<T, u32>);
    if constexpr (std::is_same_v<T, u8>) bus().write8(a, v);
    else if constexpr (std::is_same_v<T, u16>) bus().write16(a, v);
    else bus().write32(a, v);
}

// One register cell: reading converts to T, assignment writes.
template <class T>
class Ref {
public:
    explicit constexpr Ref(addr_t a) : m_a(a) {}
    operator T() const { return read<T>(m_a); }
    T get() const { return read<T>(m_a); }
    const Ref& operator=(T v) const {
        write<T>(m_a, v);
        return *this;
    }
    const Ref& operator=(const Ref& o) const {
        write<T>(m_a, o.get());
        return *this;
    }
    const Ref& operator|=(T v) const {
        write<T>(m_a, T(read<T>(m_a) | v));
        return *this;
    }
    const Ref& operator&=(T v) const {
        write<T>(m_a, T(read<T>(m_a) & v));
        return *this;
    }
    const Ref& operator^=(T v) const {
        write<T>(m_a, T(read<T>(m_a) ^ v));
        return *this;
    }
    addr_t addr() const { return m_a; }

private:
    addr_t m_a;
};

// A register pointer: a bus address typed by its access width.
template <class T>
class Reg {
public:
    static_assert(std::is_same_v<T, u8> || std::is_same_v<T, u16> || std::is_same_v<T, u32>);
    constexpr Reg() = default;
    explicit constexpr Reg(addr_t a) : m_a(a) {}
    constexpr Reg(std::nullptr_t) {}

    Ref<T> operator*() const { return Ref<T>(m_a); }
    Ref<T> operator[](std::ptrdiff_t i) const { return Ref<T>(addr_t(m_a + i * addr_t(sizeof(T)))); }
    constexpr Reg operator+(std::ptrdiff_t k) const { return Reg(addr_t(m_a + k * addr_t(sizeof(T)))); }
    constexpr Reg operator-(std::ptrdiff_t k) const { return Reg(addr_t(m_a - k * addr_t(sizeof(T)))); }
    Reg& operator+=(std::ptrdiff_t k) {
        m_a = addr_t(m_a + k * addr_t(sizeof(T)));
        return *this;
    }
    Reg& operator++() {
        m_a += addr_t(sizeof(T));
        return *this;
    }
    Reg operator++(int) {
        Reg r = *this;
        m_a += addr_t(sizeof(T));
        return r;
    }

    constexpr addr_t addr() const { return m_a; }
    constexpr explicit operator bool() const { return m_a != 0; }
    constexpr bool operator==(const Reg& o) const { return m_a == o.m_a; }
    constexpr bool operator!=(const Reg& o) const { return m_a != o.m_a; }

    // The same address seen with another access width.
    template <class U>
    constexpr Reg<U> as() const {
        return Reg<U>(m_a);
    }

private:
    addr_t m_a = 0;
};

// Block transfers through 16-bit registers (Bus::writeRun16, compareRun16, readRun16, scanRun16,
// pollRun16).
template <class E>
inline void writeRun(Reg<u16> port, const E* v, u32 n) {
    bus().writeRun16(port.addr(), v, n);
}
template <class E>
inline u32 compareRun(Reg<u16> data, Reg<u16> port, const E* v, u32 n, u16& last) {
    return bus().compareRun16(data.addr(), port.addr(), v, n, last);
}
inline void readRun(Reg<u16> port, u8* out, u32 n) { bus().readRun16(port.addr(), out, n); }
inline u32 scanRun(Reg<u16> port, u32 n, u16& last) { return bus().scanRun16(port.addr(), n, last); }
inline u32 pollRun(Reg<u16> port, u16 mask, u32 n, u32 idleRounds, u16& last) {
    return bus().pollRun16(port.addr(), mask, n, idleRounds, last);
}
// Block writes, checks and polls through 32-bit registers (Bus::writeWords32, checkWords32, pollRun32).
inline void writeWords(Reg<u32> at, const u8* bytes, u32 n) { bus().writeWords32(at.addr(), bytes, n); }
inline bool checkWords(Reg<u32> at, const u8* bytes, u32 n) { return bus().checkWords32(at.addr(), bytes, n); }
inline u32 pollRun(Reg<u32> reg, u32 mask, u32 n, u32& last) { return bus().pollRun32(reg.addr(), mask, n, last); }
// Strobed port writes (Bus::strobeWrite16, socketStrobeRun16).
inline void strobeWrite(Reg<u32> ctrl, u32 bits, Reg<u16> port, u16 v) {
    bus().strobeWrite16(ctrl.addr(), bits, port.addr(), v);
}
inline void socketStrobeRun(const Bus::SocketCycles& r, const u16* v, u32 n) { bus().socketStrobeRun16(r, v, n); }

}  // namespace hw
