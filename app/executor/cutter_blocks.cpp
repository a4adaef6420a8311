// The job's block sequence: the blocks in cutting order, shared with the document.
#include <vector>

#include "app/cam/block.h"
#include "app/cam/shared_ptr_s.h"
#include "app/executor/cutter.h"

struct TBlockSequence {
    std::vector<shared_ptr_s<DVBlock>> blocks;
};

void TBlockSequenceDeleter::operator()(TBlockSequence* blocks) const { delete blocks; }

TBlockSequence* DVCutter::MakeBlockSequence() { return new TBlockSequence; }

void DVCutter::ClearBlocks() {
    if (m_blocks) m_blocks->blocks.clear();
}

size_t DVCutter::BlockCount() const { return m_blocks ? m_blocks->blocks.size() : 0; }
