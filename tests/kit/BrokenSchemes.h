// Deliberately broken copies of "Skip Bad Blocks", registered in this test
// program only, each with one fault the layout checker must find.
#pragma once
#include "types.h"

namespace broken {

enum Fault : UL {
    DropsBlock = 0xF00,     // logical block 3 gets no data on any socket
    DuplicatesBlock,        // logical block 5 goes where logical block 4 went
    WritesBadBlock,         // socket index 1 takes every block in place, bad or not
    WrongPageData,          // block 1 page 1 gets page 2's bytes
    LeavesBlockUnwritten,   // the walk stops one block short of the image
    WritesAfterFailure,     // fails socket index 2 at block 2 and keeps it in the job
    WritesPageTwice,        // socket index 3 gets logical block 6's page 0 on block 7, which logical 7 keeps
    WritesTableOnBadBlock,  // socket index 1 gets a generated page in page 0 of every block, bad or not
};

// Test schemes that leave logical block 2 without a block on socket index 1
// (an all-ones answer): one withholds its pages from that socket, as the rule
// asks; the other hands them to every socket.
enum Unmapped : UL {
    UnmappedWithheld = 0xF10,
    UnmappedHanded,
};

}  // namespace broken
