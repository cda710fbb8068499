// A buffer from the host's memory, returned to the host when it goes out of
// scope (a raised host error unwinds through it).
#pragma once
#include <cstring>
#include <memory>

#include "FlashProgAPI.h"
#include "types.h"

class HostBuffer {
public:
    HostBuffer(FlashProgAPI* api, u32 bytes) : m_api(api), m_p(api->MemAlloc(bytes)) {}
    ~HostBuffer() {
        if (m_p) m_api->MemFree(m_p);
    }
    HostBuffer(const HostBuffer&) = delete;
    HostBuffer& operator=(const HostBuffer&) = delete;
    // A buffer of `bytes` bytes set to `fill`; null when the host has no memory.
    static std::unique_ptr<HostBuffer> Filled(FlashProgAPI* api, u32 bytes, int fill) {
        auto b = std::make_unique<HostBuffer>(api, bytes);
        if (!*b) return nullptr;
        std::memset(b->m_p, fill, bytes);
        return b;
    }
    explicit operator bool() const { return m_p != nullptr; }
    u8* get() const { return static_cast<u8*>(m_p); }
    u8* bytes() const { return static_cast<u8*>(m_p); }
    u16* words() const { return static_cast<u16*>(m_p); }
    u32* dwords() const { return static_cast<u32*>(m_p); }

private:
    FlashProgAPI* m_api;
    void* m_p;
};
