// StdNand: the power-up's bad-block scan: the factory-mark pages, the scheme's
// table and page-check styles, and the default scan of every block.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "HostBuffer.h"
#include "LM_Phapi.h"
#include "NandCommands.h"
#include "StdNand_MICRON_ONCHIPECC.h"
#include "TestReset.h"
#include "dbg.h"
#include "plat.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Bad Block Flag Type", "Special BB flag"};

namespace {

// The factory-mark pages, worked out once for the life of the module.
struct MarkPages {
    bool known = false;
    int count = 0;
    int pages[4] = {};
};
// Shared by every StdNand object in the module, so the first one to ask fixes the pages for the
// others until resetMarkPages runs.
MarkPages s_markPages;
void resetMarkPages() { s_markPages = MarkPages{}; }
[[maybe_unused]] const bool s_markPagesHook = testreset::add(&resetMarkPages);

// The lead of an identify failure line made for every block scanned: head,
// the decimal n and tail, as "%s%d%s" formats them (the heads here leave room
// for any number; a tail is cut to fit). The head is written once; each
// number writes only its digits, and the tail where the digits end elsewhere;
// the next number of a scan whose last digit is not 9 only adds one to it.
class NumberedPrefix {
public:
    // The head is appended in the body because append writes into m_text. The returned text lives
    // in this object and changes with the next call.
    NumberedPrefix(std::string_view head, std::string_view tail) : m_tail(tail) { m_headEnd = append(0, head); }
    const char* operator()(int n) {
        // From 12 to 13 only the last character is raised. From 19 to 20 the digit 9 cannot be
        // raised, so format writes the number anew.
        if (m_n >= 0 && n > 0 && n - 1 == m_n && m_text[m_digitsEnd - 1] != '9') {
            ++m_text[m_digitsEnd - 1];
            m_n = n;
            return m_text;
        }
        return format(n);
    }

private:
    [[gnu::noinline]] const char* format(int n) {
        // One byte is held back for the terminating zero.
        char* const last = m_text + sizeof m_text - 1;
        const auto [end, ec] = std::to_chars(m_text + m_headEnd, last, n);
        const bool written = ec == std::errc{};
        const std::size_t digitsEnd = written ? std::size_t(end - m_text) : m_headEnd;
        // From 9 to 10 the new digit overwrites the tail's first character, so the tail is written
        // again. From 19 to 20 the length is the same and the tail still stands.
        if (digitsEnd != m_digitsEnd) {
            m_digitsEnd = digitsEnd;
            m_text[append(digitsEnd, m_tail)] = 0;
        }
        // A negative number is not remembered, since raising its last digit would move it the
        // wrong way.
        m_n = written && n >= 0 ? n : -1;
        return m_text;
    }
    std::size_t append(std::size_t at, std::string_view part) {
        // The part is cut so that the terminator still fits in m_text.
        const std::size_t k = std::min(part.size(), sizeof m_text - 1 - at);
        std::memcpy(m_text + at, part.data(), k);
        return at + k;
    }
    char m_text[128];
    std::size_t m_headEnd;
    std::size_t m_digitsEnd = ~std::size_t(0);  // where the tail starts (none written yet)
    int m_n = -1;                               // the number written last (-1: none to add to)
    std::string_view m_tail;
};

}  // namespace

// Works out the pages from the part's option bits on the first call and answers their count; later
// calls use the stored result. The block makes no difference.
int StdNand::GetBBMarkPages(UL block) {
    if (!s_markPages.known) {
        const UL r4 = m_DevParms_p->reserved4;
        const int n = int(m_PagesPerBlk);
        MarkPages mp;
        const struct {
            UL bit;
            int page;
        } candidates[] = {
            {dev_opt::r4::kMarkPageFirst, 0},
            {dev_opt::r4::kMarkPageSecond, 1},
            {dev_opt::r4::kMarkPageBeforeLast, n - 2},
            {dev_opt::r4::kMarkPageLast, n - 1},
        };
        // Pages are stored in the candidates' order, without gaps. A 64-page block with the first
        // and last bits set gives pages 0 and 63 and a count of 2.
        for (const auto& c : candidates)
            if (r4 & c.bit) mp.pages[mp.count++] = c.page;
        // With no option bit set, the first two pages of the block are checked.
        if (mp.count == 0) {
            mp.pages[0] = 0;
            mp.pages[1] = 1;
            mp.count = 2;
        }
        mp.known = true;
        s_markPages = mp;
    }
    (void)block;
    return s_markPages.count;
}

int StdNand::GetRealBBMarkPage(UL block, int index) {
    // The qualified call runs this class's version even where a derived class has its own, so
    // s_markPages is filled before it is read.
    StdNand::GetBBMarkPages(block);  // the pages this answers from
    // An index outside 0 to 3 comes back unchanged, while one inside that range but past the count
    // gives -1. With two pages, index 1 gives the second page, 2 gives -1 and 5 gives 5.
    if (index > 3 || index < 0) {
        dbgprintf("GetRealBBMarkPage non right condition met!\n");
        return index;
    }
    if (index >= s_markPages.count) return -1;
    return s_markPages.pages[index];
}

// Reads the mark area word by word as the descriptor directs and folds the words into one mask of
// bad sockets. The page must already be at data output. The compare mask is put back at the end
// and the compare data is left at 0xFFFF.
u16 StdNand::SpecialBBmarkCompare(const u16* desc) {
    const hw::Ref<u16> mask = CmpMaskReg(), port = *m_nand_api_p->m_pGangPort;
    const u16 kept = mask.get();
    bool invert = false;
    UL v = 0;
    // With a flag type set, a socket is bad when it matches the configured flag, not when it
    // differs from the expected value. The port flags differences, so its bits are inverted below.
    if (Setting("Bad Block Flag Type", v) && v != 0) {
        UL flag = 0;
        if (!Setting("Special BB flag", flag)) {
            Raise(552, __LINE__, "Cannot find Special BB mark");
            return 0;
        }
        CmpDataReg() = u16(flag);
        invert = true;
    }
    u16 on = 0;
    // Inversion would also set bits for sockets that take no part, so only those whose state is 1
    // are let through.
    if (invert)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            if (m_flashapi_p->DutStateGet(BadBlockMgr::SocketNumChange(UL(s) + 1)) == 1) on = u16(on | (1u << s));

    u16 result = 0;
    bool first = true;
    // A descriptor covers at most one page; one without its end code stops there.
    for (UL i = 0; i < m_PageWords; ++i) {
        const u16 code = desc[i];
        if (code == 15) break;
        // Every descriptor entry uses up one port read, so that entry i stays in step with word i
        // even where the word does not count.
        if (code < 1 || code > 6) {
            (void)port.get();  // the word is skipped
            continue;
        }
        // The code's pair picks the mask (1 and 2, 3 and 4, 5 and 6) and its parity picks the
        // folding: odd codes AND, even codes OR.
        mask = code <= 2 ? u16(0) : code <= 4 ? u16(0xFF00) : u16(0x00FF);
        u16 r = port.get();
        // A port value of 0xE means that only socket 0 matched; with sockets 0 and 1 on this
        // becomes 0x1.
        if (invert) r = u16(~r & 0xF & on);
        // The first word that counts sets the result whatever its parity, since there is nothing
        // yet to fold it into.
        if (first) result = r;
        else if (code & 1) result = u16(result & r);
        else result = u16(result | r);
        first = false;
        // An AND that has come down to zero ends the reading there, and the words after it are not
        // looked at.
        if ((code & 1) && result == 0) break;
    }
    mask = kept;
    CmpDataReg() = 0xFFFF;
    return result;
}

// Brings one page to data output for the table and page-check scans. On a two-byte read the
// confirm and the wait are sent here; otherwise BlkAddSet is called with its second argument true
// and nothing more follows. False means the page could not be read.
bool StdNand::ScanReadPage(UL block, UL* dieBlocks, UL page) {
    if (TwoByteRead()) {
        if (BlkAddSet(nand_cmd::kReadPage, false, block, dieBlocks, page, m_read_timeout, false) != 0) {
            dbgprintf("BBMARK_TABLE BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, "
                      "m_read_timeout) != 0\n");
            return false;
        }
        CmdWrite(nand_cmd::kReadPageConfirm);
        if (BusyWait(int(m_read_timeout), AlgorithmTypes::READ, DeviceAddrCompute(block, page), true) != 0) {
            dbgprintf("BusyWait(m_read_timeout, READ, addr) != 0\n");
            return false;
        }
        // Puts the part back to data output, so the caller's first port read gives page data.
        CmdWrite(nand_cmd::kReadMode);
        return true;
    }
    if (BlkAddSet(nand_cmd::kReadPage, true, block, dieBlocks, page, m_read_timeout, false) != 0) {
        dbgprintf("BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpage, m_read_timeout) != 0\n");
        return false;
    }
    return true;
}

// Reads the pages the scheme asks for and hands it each socket's data. Nothing is returned: after
// an early exit, BadBlockMemUpdate learns from BB_GetBadBlockInfo whether the scheme has an
// answer.
void StdNand::ScanTableStyle() {
    HostBuffer b0(m_flashapi_p, m_PageWords * 2), b1(m_flashapi_p, m_PageWords * 2), b2(m_flashapi_p, m_PageWords * 2),
        b3(m_flashapi_p, m_PageWords * 2);
    if (!b0 || !b1 || !b2 || !b3) {
        Raise(553, __LINE__, "No enough memory allocated\n");
        return;
    }
    US* bufs[MAX_SOCKET_NUM] = {b0.words(), b1.words(), b2.words(), b3.words()};
    const hw::Ref<u16> port = *m_nand_api_p->m_pGangPort;
    const UL total = m_PagesPerBlk * m_DevBlocks;
    NumberedPrefix prefix("StdNand::BadBlockMemUpdate() BBMARK_TABLE : ID read failed at pageindex=",
                          " on socket(s): ");
    // The scheme's page count is asked for again on each pass, and the device's total number of
    // pages limits it.
    for (int i = 0; UL(i) < total && i < m_bb_mgr_p->BB_TableGetNumPages(); ++i) {
        int block = 0, page = 0;  // schemes rely on both starting at 0
        m_bb_mgr_p->BB_TableQueryPage(i, block, page);
        UL dieBlocks[MAX_SOCKET_NUM], dieIndex[MAX_SOCKET_NUM];
        // Each socket may hold the block at a different place, so both the block and the die are
        // looked up per socket before the switch.
        BlockNumTranslate(UL(block), nullptr, dieBlocks, dieIndex);
        SwitchToDie(dieIndex[0], dieIndex);
        if (!m_bNoSafetyIDCheck && !IDCheckNoDieSwitch(prefix(i))) return;
        if (!ScanReadPage(UL(block), dieBlocks, UL(page))) return;
        // One gang read clocks all sockets together; the per-socket registers then give each one's
        // own word.
        for (UL w = 0; w < m_PageWords; ++w) {
            (void)port.get();
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s][w] = *m_nand_api_p->m_pSktReadReg[s];
        }
        // The scheme ends the scan early by answering 0.
        if (m_bb_mgr_p->BB_TableAnalyzeResult(i, bufs) == 0) return;
    }
}

// Has the scheme supply expected data and a mask for each page, compares in hardware, and hands
// back one socket mask per word. Like the table scan it returns nothing.
void StdNand::ScanPageCheckStyle() {
    HostBuffer data(m_flashapi_p, m_PageWords * 2);
    if (!data) {
        Raise(553, __LINE__, "NO enough memory for pcompdata\n");
        return;
    }
    HostBuffer masks(m_flashapi_p, m_PageWords * 2);
    if (!masks) {
        Raise(553, __LINE__, "NO enough memory for pcompmask\n");
        return;
    }
    HostBuffer results(m_flashapi_p, m_PageWords * 2);
    if (!results) {
        Raise(553, __LINE__, "NO enough memory for pcompresult\n");
        return;
    }
    const hw::Ref<u16> port = *m_nand_api_p->m_pGangPort, cmp = CmpDataReg(), mask = CmpMaskReg();
    NumberedPrefix prefix("StdNand::BadBlockMemUpdate() BBMARK_PAGECHECK: ID read failed at blk=", " on socket(s): ");
    for (UL d = 0; d < DieCount(); ++d) {
        SwitchToDie(d, nullptr);
        // last_block belongs to the die, and the device's block count limits the last die.
        for (UL b = m_DieInfo_p[d].first_block; b <= m_DieInfo_p[d].last_block && b < m_DevBlocks; ++b) {
            if (m_DevParms_p->reserved2 & dev_opt::r2::kPulseCEBeforeMarkCheck) PulseCE();
            if (!m_bNoSafetyIDCheck && !IDCheckNoDieSwitch(prefix(int(b)))) return;
            UL dieBlocks[MAX_SOCKET_NUM];
            BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
            const int pages = m_bb_mgr_p->BB_MarkGetNumPages(int(b));
            for (int j = 0; UL(j) < m_PagesPerBlk && j < pages; ++j) {
                int page = 0;  // schemes rely on it starting at 0
                m_bb_mgr_p->BB_MarkQueryPage(j, int(b), page, data.words(), masks.words());
                if (!ScanReadPage(b, dieBlocks, UL(page))) return;
                for (UL w = 0; w < m_PageWords; ++w) {
                    // Mask and expected word must both be loaded before the port read that
                    // compares them.
                    mask = masks.words()[w];
                    cmp = data.words()[w];
                    results.words()[w] = port.get();
                }
                const int verdict = m_bb_mgr_p->BB_MarkAnalyzePageResult(j, int(b), results.words());
                // The verdict's high byte is a socket mask: 0x0200 names socket 1 and ends the
                // whole scan if that socket is active.
                if ((verdict >> 8) & LM_Phapi::ActiveDUTMaskGet()) return;
            }
        }
    }
}

// Fills info with one mask of bad sockets per block, by the scheme's own style or by the default
// scan, and answers 0 when done or 1 on failure. Both PowerUp and PowerDown use it, with different
// tables.
int StdNand::BadBlockMemUpdate(u8* info) {
    const UL x16Order = m_flashapi_p->JobOptionGet(8);
    m_flashapi_p->ModeFlagSet(0);
    plat::IdleRounds(5000);
    int result = 0;
    const hw::Ref<u16> mask = CmpMaskReg(), cmp = CmpDataReg(), port = *m_nand_api_p->m_pGangPort;
    // Each exit from here on goes through finish, which restores the compare mask and the mode
    // flag cleared above.
    auto finish = [&](int r) {
        mask = m_BBMarkCompMask;
        m_flashapi_p->ModeFlagSet(1);
        return r;
    };
    if (ResetDevice() != 0) return finish(1);
    // The on-die ECC is switched off on all sockets so that the marks are read as they are stored.
    SetChipECC(0);
    m_bb_mgr_p->BB_InitialHandleBBMark();

    bool runDefault = true;
    if (m_BBDetection != 0 && m_BBMarkStyle != BBMARK_DEFAULT) {
        m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
        if (m_BBMarkStyle == BBMARK_TABLE) ScanTableStyle();
        else ScanPageCheckStyle();
        // The scans above report no failure themselves, so a scan that lost every socket is caught
        // here.
        if (LM_Phapi::ActiveDUTMaskGet() == 0) {
            dbgprintf("No active sockets left!\n");
            return finish(1);
        }
        // If the scheme has filled info, the default scan is not needed. If it has not, a
        // detection level of 2 or more falls back to the default scan after a reset, and a lower
        // one fails the active sockets.
        if (m_bb_mgr_p->BB_GetBadBlockInfo(info) != 0) {
            dbgprintf("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n");
            runDefault = false;
        } else if (m_BBDetection >= 2) {
            Log("Use BBMARK_DEFAULT BB mark style As error met\n");
            if (ResetDevice() != 0) return finish(1);
        } else {
            Log("BB mark style As error met\n");
            MisCompare(AlgorithmTypes::BB_SCAN, u8(LM_Phapi::ActiveDUTMaskGet()), 0, 0);
            return finish(1);
        }
    }

    if (runDefault) {
        const UL r2 = m_DevParms_p->reserved2, r3 = m_DevParms_p->reserved3, r4 = m_DevParms_p->reserved4;
        const bool twoByte = TwoByteRead();
        const bool special = m_bb_mgr_p->HasSpecialBBmark() != 0;
        const bool smallPage16 = m_DataWidth == 16 && m_MainWords < 1024;
        const bool zeroIsBad = (r4 & dev_opt::r4::kOnlyZeroMarkBad) != 0;
        // The mark's column: from the spare area's start, behind the main area on a two-byte read.
        // Where the scheme moved the mark, the part's own column is read as well.
        UL columns[2] = {special ? 0 : m_BadBlkmarkOffset, m_PartMarkOffset};
        const int nColumns = !special && !smallPage16 && m_PartMarkOffset != m_BadBlkmarkOffset ? 2 : 1;
        // A two-byte read addresses the whole page, so both columns move behind the main area:
        // with 2048 main words, spare offset 0 becomes column 2048.
        if (twoByte)
            for (UL& c : columns) c += m_MainWords;
        u16 markMask = m_BBMarkMask;
        if (m_DataWidth == 16 && m_bUse8BitBadBlockMarking) markMask = x16Order ? 0xFF00 : 0x00FF;
        NumberedPrefix prefix("StdNand::BadBlockMemUpdate(): ID read failed at blk=", " on socket(s): ");
        bool failed = false;
        for (UL d = 0; d < DieCount() && !failed; ++d) {
            SwitchToDie(d, nullptr);
            // Selected for the reads also when the safety identify is switched off.
            m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
            bool markSinceId = false;
            const NandDieInfo& die = m_DieInfo_p[d];
            for (UL b = die.first_block; b <= die.last_block && b < m_DevBlocks && !failed; ++b) {
                // A block with a mark spares only the next block its identify. If block 5 is
                // marked, block 6 is not identified; block 7 is, unless block 6 is marked too.
                if ((r4 & dev_opt::r4::kSkipIdAfterMark) && markSinceId) {
                    markSinceId = false;
                } else if (!m_bNoSafetyIDCheck && !IDCheckNoDieSwitch(prefix(int(b)))) {
                    failed = true;
                    break;
                }
                UL dieBlocks[MAX_SOCKET_NUM];
                BlockNumTranslate(b, nullptr, dieBlocks, nullptr);

                // Collects the verdicts of all mark pages and columns, so a single mark on any of
                // them makes the block bad for that socket.
                u8 byte = 0;
                const int markPages = GetBBMarkPages(b);
                const u8 readCmd = twoByte ? nand_cmd::kReadPage : nand_cmd::kReadSpare;
                for (int k = 0; k < markPages && !failed; ++k) {
                    const UL page = UL(GetRealBBMarkPage(b, k));
                    for (int c = 0; c < nColumns; ++c) {
                        const UL column = columns[c];
                        // The reset comes before every single mark read, not just once per block.
                        if (r3 & dev_opt::r3::kResetBeforeMarkRead) {
                            PulseCE();
                            CmdWrite(nand_cmd::kReset);
                            if (BusyWait(int(m_reset_timeout), AlgorithmTypes::READ, 0, true) != 0) {
                                failed = true;
                                break;
                            }
                        }
                        if (BlkAddSet(readCmd, false, b, dieBlocks, page, m_read_timeout, false, column) != 0) {
                            // The break leaves only the column loop; failed then ends the page
                            // loop, and the check after it leaves the block loop before info[b] is
                            // written.
                            failed = true;
                            break;
                        }
                        if (twoByte) CmdWrite(nand_cmd::kReadPageConfirm);
                        if (BusyWait(int(m_read_timeout), AlgorithmTypes::READ, DeviceAddrCompute(dieBlocks[0], page),
                                     true) != 0) {
                            failed = true;
                            break;
                        }
                        CmdWrite(twoByte ? nand_cmd::kReadMode : nand_cmd::kReadSpare);  // back to data output
                        if (twoByte && (r2 & dev_opt::r2::kReadConfirmAgain)) CmdWrite(nand_cmd::kReadPageConfirm);

                        const u16 keptMask = mask.get();
                        mask = markMask;
                        // Normally a word that differs from 0xFFFF is a mark. With zeroIsBad the
                        // compare is against 0, and the port flags the sockets that are not zero.
                        cmp = zeroIsBad ? u16(0x0000) : u16(0xFFFF);
                        u16 verdict;
                        if (special) verdict = SpecialBBmarkCompare(m_bb_mgr_p->GetSpecialBBmark());
                        else if (smallPage16) verdict = SpecialBBmarkCompare(default_BBmark_16bitsmallpage);
                        else verdict = port.get();
                        // Turns "not zero" into "zero" and keeps active sockets only: 0xD with all
                        // four active becomes 0x2, so socket 1 has the mark.
                        if (zeroIsBad) verdict = u16(LM_Phapi::ActiveDUTMaskGet() & ~verdict & 0xF);
                        mask = keptMask;

                        for (int s = 0; verdict && s < MAX_SOCKET_NUM; ++s) {
                            if (!(verdict & (1u << s))) continue;
                            // Takes the word from the socket's register for the debug message,
                            // without another gang read.
                            u16 value = *m_nand_api_p->m_pSktReadReg[s];
                            if (m_DataWidth == 8) value &= 0xFF;
                            if (value)
                                dbgprintf("StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %d on DUT%d\n",
                                          unsigned(value), int(b), int(page), s + 1);
                        }
                        byte = u8(byte | verdict);
                    }
                }
                if (failed) break;
                if (byte) markSinceId = true;

                // Blocks found bad get zeros on all their mark pages, one socket at a time, so a
                // socket where the block is good is not programmed.
                if (m_bFill00InitialBB && byte) {
                    HostBuffer zeros(m_flashapi_p, m_PageBytes);
                    if (!zeros) {
                        Raise(553, __LINE__, "No enough memory allocated\n");
                        return finish(1);
                    }
                    std::memset(zeros.bytes(), 0, m_PageBytes);
                    UL same[MAX_SOCKET_NUM] = {b, b, b, b};
                    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
                        if (byte & (1u << s))
                            for (int k = 0; k < markPages; ++k)
                                PageProgramDut(s, b, same, GetRealBBMarkPage(b, k), zeros.bytes(), m_PageWords);
                }
                // Written for good blocks too, so a 0 replaces whatever the table held before.
                info[b] = byte;
            }
            // Also reached after a failed block, since the break above leaves only the block loop.
            SetDutsState(0xF);
        }
        if (failed) result = 1;
    }

    // The part is reset after any kind of scan, and a failed reset turns even a complete scan into
    // a failure.
    if (ResetDevice() != 0) result = 1;
    return finish(result);
}
