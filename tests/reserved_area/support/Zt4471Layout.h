// Settings of the "BBM Mixed ZT4471" scheme (0x11F): numbered partitions by
// attribute, and the layout of its sweep row with the check of its
// partition information pages.
#pragma once
#include <string>
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

struct ZtPartition {
    u32 attribute;
    u32 startBlk = 0, startPage = 0, sizeByte = 0;
};

// Partitions 1 to n as given (their StartBlk, StartPage and SizeByte), the
// other attributes of the 256 set to 0; the reserved count, and one checksum
// per ARM DSP instance (0xC5000000 + j).
void setZtPartitions(sim::Host& host, const std::vector<ZtPartition>& parts, u32 reserved = 16);

// The sweep row's layout on a part of 256 blocks: boot loaders in 1-3, RAW at
// 8, KRB partitions at 40 and 76 (contents of 4 and 2 blocks), an ARM DSP
// instance at 112 with its companion at 116 (3 blocks); every block between
// them left out of the job.
std::vector<ZtPartition> ztRowPartitions();
void ztRowSetup(sim::Host& host, const Geometry& geo);
// Pages 1-63 of blocks 1-3 hold the image pages before them (a boot header leads).
u64 ztRowImageOffset(const SchemeHarness& h, UL block, UL page);
// Blocks 1-3, the RAW window, the ends of the KRB contents and areas, of the
// ARM DSP companion and of the ARM DSP area.
std::vector<UL> ztRowBoundaries();
// Each passing socket's information page, in the last page of block 0 and in
// page 0 of the RAW partition's first block, against the row's settings and
// the translation.
void ztRowTables(const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults);

}  // namespace testkit
