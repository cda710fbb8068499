#include "RowJob.h"

#include <fstream>
#include <variant>

namespace testkit {

std::optional<std::vector<std::string>> rowSettingArgs(const SchemeRow& row, const Geometry& g, std::string& why) {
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
    if (!markCheck) args.insert(args.end(), {"--set", "Check BB Marker In DataFile=0"});
    return args;
}

std::string writeRowImage(const SchemeRow& row, const Geometry& g, const std::string& path) {
    sim::Host h;
    SchemeHarness hh(h, g);
    useRowImage(hh, row);
    const std::vector<u8> img = hh.editedImage();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(img.data()), std::streamsize(img.size()));
    return path;
}

}  // namespace testkit
