#include "RowJob.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <variant>

namespace testkit {

namespace {
// How far down from the part's top a row's edit is looked for past the image.
constexpr UL kTopBlocks = 16;
// The pattern's spare bytes of the block image at `base` erased; bytes the
// row's edit put there are kept.
void eraseSpare(const Geometry& g, u64 base, std::vector<u8>& bytes) {
    const std::size_t page = g.pageBytes(), main = std::size_t(g.mainWords) * (g.dataWidth / 8);
    for (std::size_t p = 0; p + page <= bytes.size(); p += page)
        for (std::size_t i = p + main; i < p + page; ++i)
            if (bytes[i] == SchemeHarness::imageByte(base + i)) bytes[i] = 0xFF;
}

}  // namespace

std::optional<std::vector<std::string>> rowSettingArgs(const SchemeRow& row, const Geometry& g, std::string& why,
                                                       bool markCheckOff) {
    sim::Host h;
    if (row.setup) row.setup(h, g);
    std::vector<std::string> args;
    bool markCheck = false;
    for (const auto& [name, value] : h.settings()) {
        std::string text;
        if (auto v = std::get_if<u32>(&value)) text = std::to_string(*v);
        else if (auto t = std::get_if<std::string>(&value)) text = "\"" + *t + "\"";
        else {
            why = "the setting \"" + name + "\" is binary data, which a job cannot set";
            return std::nullopt;
        }
        markCheck = markCheck || name == "Check BB Marker In DataFile";
        args.insert(args.end(), {"--set", name + "=" + text});
    }
    if (!markCheck && markCheckOff) args.insert(args.end(), {"--set", "Check BB Marker In DataFile=0"});
    return args;
}

std::string writeRowImage(const SchemeRow& row, const Geometry& g, const std::string& path, bool erasedSpare) {
    sim::Host h;
    SchemeHarness hh(h, g);
    useRowImage(hh, row);
    std::vector<u8> img = hh.editedImage();
    if (erasedSpare) eraseSpare(g, 0, img);
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(img.data()), std::streamsize(img.size()));
    // The row's boot data in the part's top blocks, past the image (what its
    // edit puts into an erased block): the file runs on to them (the pattern
    // with the edit there), erased in between.
    if (!hh.editImage) return path;
    const std::size_t blockBytes = std::size_t(g.pagesPerBlk) * g.pageBytes();
    const std::vector<u8> erased(blockBytes, 0xFF);
    std::map<UL, std::vector<u8>> top;
    for (UL b = std::max<UL>(g.imgBlocks, g.devBlocks > kTopBlocks ? g.devBlocks - kTopBlocks : 0); b < g.devBlocks;
         ++b) {
        std::vector<u8> one(blockBytes, 0xFF);
        hh.editImage(b, one);
        if (one == erased) continue;
        SchemeHarness::imageBytes(one.data(), blockBytes, u64(b) * blockBytes);
        hh.editImage(b, one);
        if (erasedSpare) eraseSpare(g, u64(b) * blockBytes, one);
        top.emplace(b, std::move(one));
    }
    for (UL b = g.imgBlocks; !top.empty() && b <= top.rbegin()->first; ++b) {
        const auto at = top.find(b);
        const std::vector<u8>& one = at == top.end() ? erased : at->second;
        f.write(reinterpret_cast<const char*>(one.data()), std::streamsize(one.size()));
    }
    return path;
}

}  // namespace testkit
