// A scheme row as a job of the runner: its settings as --set arguments and its
// image (the harness's pattern with the row's edit) as a file.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

// The row's settings on geometry g as the --set arguments of a job (with
// "Check BB Marker In DataFile=0" unless the row sets it or markCheckOff is
// false: the pattern's spare bytes are not bad-block marks); nullopt, with the
// reason in why, when one cannot be given on the command line.
std::optional<std::vector<std::string>> rowSettingArgs(const SchemeRow& row, const Geometry& g, std::string& why,
                                                       bool markCheckOff = true);

// Writes the row's image of g.imgBlocks blocks on geometry g to path; returns
// the path. Where the row's edit puts data in the part's top blocks (boot data
// a scheme reads there), the file runs on to them, erased in between. With
// erasedSpare the pattern's spare bytes are 0xFF (what the row's edit puts in a
// spare area stays): an image the image mark check takes.
std::string writeRowImage(const SchemeRow& row, const Geometry& g, const std::string& path, bool erasedSpare = false);

}  // namespace testkit
