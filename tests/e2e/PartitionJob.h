// Whole jobs of the partition schemes: partition settings and where each
// partition's image blocks belong on a socket's part.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "BoardJob.h"

namespace e2e {

struct Partition {
    u32 start, end, length;
};

class PartitionJob : public BoardJob {
protected:
    // The scheme, and partition p as setting number p + 1; the others not used.
    void settings(u32 scheme, const std::vector<Partition>& parts) {
        host.setValue("Bad block handling type", scheme);
        for (u32 p = 0; p < 16; ++p) {
            const std::string n = std::to_string(p + 1);
            const Partition use = p < parts.size() ? parts[p] : Partition{~0u, ~0u, ~0u};
            host.setValue("QMP Partition " + n + " Start", use.start);
            host.setValue("QMP Partition " + n + " End", use.end);
            host.setValue("QMP Partition " + n + " Length", use.length);
        }
    }
    // The QMP v2.1 settings: "QMP Max Partitions" `count`, partition p as
    // setting number p (the others of the count not used), the partition data
    // `offsetBlocks` image blocks into the image ("QMP Data Offset" in bytes of
    // this 8-bit part).
    void settingsV21(u32 scheme, u32 count, u32 offsetBlocks, const std::vector<Partition>& parts) {
        host.setValue("Bad block handling type", scheme);
        host.setValue("QMP Max Partitions", count);
        host.setValue("QMP Data Offset", offsetBlocks * nPages * kPageBytes);
        for (u32 p = 0; p < count; ++p) {
            const std::string n = "QMP Partition " + std::to_string(p);
            const Partition use = p < parts.size() ? parts[p] : Partition{~0u, ~0u, 0};
            host.setValue(n + " Start", use.start);
            host.setValue(n + " End", use.end);
            host.setValue(n + " Length", use.length);
        }
    }
    // Where each image block goes on socket s: per partition, the first
    // Length good blocks from its start, in order, over the bad blocks given
    // (or those of the socket); the partition's data begins `offset` image
    // blocks after its start.
    static std::map<u32, u32> placeOver(const std::set<u32>& badBlocks, const std::vector<Partition>& parts,
                                        u32 offset = 0) {
        std::map<u32, u32> at;
        for (const Partition& p : parts) {
            u32 q = p.start;
            for (u32 l = p.start; l < p.start + p.length; ++l, ++q) {
                while (badBlocks.count(q)) ++q;
                at[l + offset] = q;
            }
        }
        return at;
    }
    std::map<u32, u32> placement(u32 s, const std::vector<Partition>& parts) const { return placeOver(bad[s], parts); }
    // Every block of socket s's part: a placed image block holds `page` (l, p)
    // on each page, a bad block is untouched, the rest erased.
    template <class PageOf>
    void expectParts(u32 s, const std::map<u32, u32>& at, const std::set<u32>& badBlocks, PageOf page) {
        std::map<u32, u32> holds;  // physical -> logical
        for (const auto& [l, q] : at) holds[q] = l;
        for (u32 q = 0; q < nBlocks; ++q) {
            SCOPED_TRACE("socket index " + std::to_string(s) + " block " + std::to_string(q));
            if (badBlocks.count(q)) {
                EXPECT_TRUE(untouched(s, q));
            } else if (auto it = holds.find(q); it != holds.end()) {
                for (u32 p = 0; p < nPages; ++p) ASSERT_TRUE(content(s, q, p) == page(it->second, p)) << p;
            } else {
                EXPECT_TRUE(erased(s, q));
            }
        }
    }
    // expectParts over the socket's bad blocks, then a read of socket s gives
    // back `page` (l, p) for every placed image block.
    template <class PageOf>
    void expectPartsAndRead(u32 s, const std::map<u32, u32>& at, PageOf page) {
        expectParts(s, at, bad[s], page);
        const std::vector<u8> back = read(s);
        for (const auto& [l, q] : at)
            for (u32 p = 0; p < nPages; ++p)
                ASSERT_TRUE(imagePage(back, l, p) == page(l, p)) << "read, socket " << s << " block " << l;
    }
};

}  // namespace e2e
