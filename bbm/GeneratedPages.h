// Pages a scheme writes in place of image pages (tables, headers, pages with
// the scheme's own spare-area ECC): host buffers of one page each, one per
// socket or one for every socket, allocated once with the scheme's own error
// text and returned to the host with the scheme. A page starts as a copy of
// the image page or erased; the scheme patches its fields and places its ECC
// fields through PlaceEcc.
#pragma once
#include <cstring>
#include <span>

#include "BadBlockMgr.h"

class GeneratedPages {
public:
    // One ECC field: `dataBytes` bytes of the page from `dataAt` are coded into
    // `eccBytes` bytes of the spare area from `eccAt`.
    struct EccField {
        UL dataAt, dataBytes, eccAt, eccBytes;
    };

    GeneratedPages(BadBlockMgr& scheme, const char* file) : m_scheme(scheme), m_file(file) {}
    ~GeneratedPages() { Release(); }
    GeneratedPages(const GeneratedPages&) = delete;
    GeneratedPages& operator=(const GeneratedPages&) = delete;

    // Buffer n (0 .. count - 1) of `bytes` bytes, erased when first made; a
    // host without the memory raises 553 with `message` at `line` (nullptr).
    UC* Get(int n, UL bytes, US line, const char* message);
    // Every buffer of `count`, made as Get does; false when one failed.
    bool Allocate(int count, UL bytes, US line, const char* message);
    UC* operator[](int n) const { return n >= 0 && n < MAX_SOCKET_NUM ? m_buf[n] : nullptr; }
    // Buffer n as a copy of `bytes` bytes of src, or erased (0xFF).
    UC* CopyOf(int n, const UC* src, UL bytes) {
        return m_buf[n] ? static_cast<UC*>(std::memcpy(m_buf[n], src, bytes)) : nullptr;
    }
    UC* Erased(int n, UL bytes) { return m_buf[n] ? static_cast<UC*>(std::memset(m_buf[n], 0xFF, bytes)) : nullptr; }
    // Hands the generated pages out: buffer n to socket n (per socket), or buffer 0 to every socket.
    void HandOut(BadBlockMgr::DATA_MODE_E& mode, UC** buf, bool perSocket) const;
    // Per socket (mode 1): buffer n to each socket n of `sockets`; the others
    // keep what buf holds. A socket of the mask without a buffer raises 553
    // with `message` at `line` (nothing is handed out).
    void HandOutTo(BadBlockMgr::DATA_MODE_E& mode, UC** buf, u16 sockets, US line, const char* message) const;
    // Returns every buffer to the host.
    void Release();

    // Codes each field whose data lies in the main area and whose ECC lies in
    // the spare area with `encode(data, dataBytes, ecc, eccBytes)`; a field
    // that does not fit is left alone.
    template <class Encode>
    static void PlaceEcc(UC* page, UL mainBytes, UL spareBytes, std::span<const EccField> fields, Encode&& encode) {
        for (const EccField& f : fields) {
            if (f.dataAt > mainBytes || f.dataBytes > mainBytes - f.dataAt) continue;
            if (f.eccAt > spareBytes || f.eccBytes > spareBytes - f.eccAt) continue;
            encode(page + f.dataAt, f.dataBytes, page + mainBytes + f.eccAt, f.eccBytes);
        }
    }

private:
    BadBlockMgr& m_scheme;
    const char* m_file;
    UC* m_buf[MAX_SOCKET_NUM] = {};
};
