/*
 * Works on the OTP area as a flat buffer with one page per sector, in the order of the device's
 * OTP table. Buffer index, host sector number and device address are all converted through that
 * table. readOtpFile fills such a buffer once pageFileFault has accepted the file, otpWindow
 * describes it to the algorithm, and otpReadFault compares a read-back with it. The other
 * functions name a verdict's place, dump a part's pages and write the closing line.
 */
#include "JobOtp.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "NandPart.h"
#include "NandTables.h"

namespace nandjob {
namespace {

const sim::NandGeometry kGeo;

std::string hexSector(u32 v) {
    std::ostringstream s;
    s << "0x" << std::uppercase << std::hex << std::setw(4) << std::setfill('0') << v;
    return s.str();
}

// pages must reach to the end of page n; there is no bounds check here.
bool erasedPage(const std::vector<u8>& pages, u32 n) {
    const auto at = pages.begin() + std::ptrdiff_t(u64(n) * kGeo.pageBytes());
    return std::all_of(at, at + std::ptrdiff_t(kGeo.pageBytes()), [](u8 v) { return v == 0xFF; });
}

}  // namespace

u32 otpSectors() { return nandotp_info.num_otp_sectors; }
u32 otpSector(u32 n) { return nandotp_info.otp_sectors_p[n].sector_id; }
// A linear search by sector number. An ordinary block's number is not in the table and gives
// nullopt, which otpPlace relies on.
std::optional<u32> otpIndexOf(u32 sector) {
    for (u32 n = 0; n < otpSectors(); ++n)
        if (otpSector(n) == sector) return n;
    return std::nullopt;
}
u64 otpBytes() { return u64(otpSectors()) * kGeo.pageBytes(); }

// The type is settled before the size is asked for, since file_size has no meaningful answer for a
// directory or a device. fs::status follows symbolic links, so a link to a regular file passes.
std::optional<std::string> pageFileFault(const std::string& path, const PageFileKind& kind, u64 maxBytes, u64& size) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto type = fs::status(path, ec).type();
    const std::string noun = kind.noun;
    if (type == fs::file_type::not_found) return "no such file";
    if (type == fs::file_type::directory) return std::string("a directory, not ") + kind.fileWord;
    if (type != fs::file_type::regular)
        return "not a regular file (a FIFO, socket or device): " + noun + " must be a file";
    // On an error file_size returns the largest value, so ec has to be tested before size is
    // compared with anything.
    size = fs::file_size(path, ec);
    if (ec) return "cannot read its size";
    if (size == 0) return noun + " is empty";
    if (size > maxBytes)
        return noun + " (" + std::to_string(size) + " bytes) is larger than " + kind.limit + " (" +
               std::to_string(maxBytes) + " bytes)";
    // Zero is also a multiple of the page size, so the empty file has to be turned away before
    // this test.
    if (size % kGeo.pageBytes())
        return noun + " (" + std::to_string(size) + " bytes) is not a whole number of pages of " +
               std::to_string(kGeo.pageBytes()) + " bytes (" + std::to_string(kGeo.mainBytes) + " main + " +
               std::to_string(kGeo.spareBytes) + " spare)";
    return std::nullopt;
}

std::optional<std::string> readOtpFile(const std::string& path, std::vector<u8>& pages) {
    const std::string area = "the OTP area of " + std::to_string(otpSectors()) + " pages";
    u64 size = 0;
    if (auto why = pageFileFault(path, {"the OTP file", "an OTP file", area.c_str()}, otpBytes(), size)) return why;
    // The buffer gets its full length whatever the file's size: a file of two pages fills sectors
    // 0 and 1 and leaves the others erased.
    pages.assign(otpBytes(), 0xFF);
    std::ifstream in(path, std::ios::binary);
    // read also fails when fewer than size bytes arrive, so a file that shrank after the size
    // check is reported.
    if (!in.read(reinterpret_cast<char*>(pages.data()), std::streamsize(size))) return "read failed";
    return std::nullopt;
}

ImagePageInfo otpWindow(u8* data) {
    // In the host's image the OTP sectors follow the part's blocks.
    const u64 off = u64(kGeo.totalBlocks()) * kGeo.pagesPerBlock * kGeo.pageBytes();
    ImagePageInfo w;
    w.beg_data_p = data;
    // The end pointer is inclusive: it points at the last byte, not one past it.
    w.end_data_p = data + otpBytes() - 1;
    w.beg_data_offset = u32(off);
    w.beg_data_offset_hi = u32(off >> 32);
    // The window carries just a first sector and a count, so the table's sector numbers have to be
    // consecutive.
    w.beg_sector = otpSector(0);
    w.num_sectors = otpSectors();
    w.data_src_type = 1;
    return w;
}

std::optional<std::string> otpReadFault(const std::vector<u8>& want, const std::vector<u8>& got, u64& address) {
    // With both ends given, a got that is shorter than want counts as differing where it stops. On
    // a match address is left untouched.
    const auto d = std::mismatch(want.begin(), want.end(), got.begin(), got.end());
    if (d.first == want.end()) return std::nullopt;
    const u64 at = u64(d.first - want.begin());
    const u32 n = u32(at / kGeo.pageBytes());
    const NAND_OTP_SECTOR& s = nandotp_info.otp_sectors_p[n];
    // The block number sits above 12 bits of page number, and the column is added to that: block
    // 1, page 2, column 0 gives 0x1002.
    address = s.column + ((u64(s.block) << 12) | s.page);
    std::ostringstream why;
    why << "the OTP file at byte " << at << " (sector " << hexSector(s.sector_id) << ", OTP page " << s.page
        << ", byte " << at % kGeo.pageBytes() << ")";
    return why.str();
}

std::string otpPlace(u32 kind, u32 sector, u64 address) {
    if (kind == 2) return "the OTP lock";
    const auto n = otpIndexOf(sector);
    if (!n) return "OTP sector " + hexSector(sector);
    const NAND_OTP_SECTOR& s = nandotp_info.otp_sectors_p[*n];
    // This is the same address formula as in otpReadFault, so what the verdict's address has
    // beyond it is the word within the page. With block 0, page 2 and column 0, address 102 reads
    // as word 100.
    const u64 page = s.column + ((u64(s.block) << 12) | s.page);
    std::string t = "OTP sector " + hexSector(sector) + ", page " + std::to_string(s.page);
    if (address > page) t += ", word " + std::to_string(address - page);
    return t;
}

bool dumpOtp(const sim::NandPart& part, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    for (u32 n = 0; n < otpSectors() && out; ++n) {
        const std::vector<u8> p = part.readOtpPage(nandotp_info.otp_sectors_p[n].page);
        out.write(reinterpret_cast<const char*>(p.data()), std::streamsize(p.size()));
    }
    // Buffered bytes may be written only at the close, so the stream is tested after it; otherwise
    // a full disk could go unnoticed.
    out.close();
    return bool(out);
}

std::string otpLine(u32 socket, const OtpOutcome& o, const std::vector<u8>& pages) {
    u32 holding = 0;
    // Counts pages of the job's buffer, not of the part.
    for (u32 n = 0; n < otpSectors(); ++n) holding += erasedPage(pages, n) ? 0 : 1;
    std::string line = "otp: socket " + std::to_string(socket) + ": ";
    if (o.programmed)
        line += "sectors " + hexSector(otpSector(0)) + " to " + hexSector(otpSector(otpSectors() - 1)) +
                " programmed (" + std::to_string(holding) + " holding data)";
    else line += "not programmed";
    line += o.locked ? ", locked" : o.lockFailed ? ", the lock failed" : ", not locked by the job";
    return line;
}

}  // namespace nandjob
