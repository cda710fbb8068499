/*
 * Makes, lends out and frees one host page buffer per socket, all kept in m_buf. Get or Allocate
 * must have made a buffer before HandOut or HandOutTo can pass its pointer on, and such pointers
 * hold only until Release.
 */
#include "GeneratedPages.h"

// The first call for n fixes the buffer's size; later calls return the same buffer with its
// contents, whatever bytes says.
UC* GeneratedPages::Get(int n, UL bytes, US line, const char* message) {
    if (n < 0 || n >= MAX_SOCKET_NUM) return nullptr;
    if (!m_buf[n]) {
        m_buf[n] = static_cast<UC*>(m_scheme.m_flashapi_p->MemAlloc(bytes));
        if (!m_buf[n]) {
            m_scheme.Raise(553, line, m_file, message);
            return nullptr;
        }
        std::memset(m_buf[n], 0xFF, bytes);
    }
    return m_buf[n];
}

bool GeneratedPages::Allocate(int count, UL bytes, US line, const char* message) {
    for (int n = 0; n < count; ++n)
        if (!Get(n, bytes, line, message)) return false;
    return true;
}

void GeneratedPages::HandOut(BadBlockMgr::DATA_MODE_E& mode, UC** buf, bool perSocket) const {
    mode = perSocket ? BadBlockMgr::DATA_MODE_PER_SOCKET : BadBlockMgr::DATA_MODE_GANG;
    for (int n = 0; n < MAX_SOCKET_NUM; ++n)
        if (UC* p = m_buf[perSocket ? n : 0]) buf[n] = p;
}

void GeneratedPages::HandOutTo(BadBlockMgr::DATA_MODE_E& mode, UC** buf, u16 sockets, US line,
                               const char* message) const {
    // The whole mask is tested before mode or buf changes, so a failure leaves both as they were.
    for (int n = 0; n < MAX_SOCKET_NUM; ++n)
        if ((sockets & (1u << n)) && !m_buf[n]) {
            m_scheme.Raise(553, line, m_file, message);
            return;
        }
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    for (int n = 0; n < MAX_SOCKET_NUM; ++n)
        if (sockets & (1u << n)) buf[n] = m_buf[n];
}

void GeneratedPages::Release() {
    for (auto& p : m_buf) {
        if (p) m_scheme.m_flashapi_p->MemFree(p);
        p = nullptr;
    }
}
