#pragma once
// The job's block sequence behind DVCutter: the blocks in cutting order as the document
// hands them over, and the copy a running job works on with its work units.

#include <array>
#include <mutex>
#include <vector>

#include "app/cam/block.h"
#include "app/cam/shared_ptr_s.h"

struct TBlockSequence {
    mutable std::mutex mutex;  // the document appends while no job runs; the job reads
    std::vector<shared_ptr_s<DVBlock>> blocks;
    // The job thread's own: the blocks taken when the job started and their work units
    // per layer index.
    std::vector<shared_ptr_s<DVBlock>> jobBlocks;
    std::vector<std::array<int, 12>> jobUnits;
};
