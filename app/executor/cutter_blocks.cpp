// The job's block sequence and the block tests that choose which blocks a layer or a
// roll section visits.
#include <mutex>
#include <vector>

#include "app/cam/block.h"
#include "app/cam/drill.h"
#include "app/cam/shared_ptr_s.h"
#include "app/executor/block_sequence.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_utils.h"


void TBlockSequenceDeleter::operator()(TBlockSequence* blocks) const { delete blocks; }

// A new sequence starts empty and is paired with TBlockSequenceDeleter above, which frees it with
// a plain delete, so it has to come from new.
TBlockSequence* DVCutter::MakeBlockSequence() { return new TBlockSequence; }

void DVCutter::ClearBlocks() {
    if (!m_blocks) return;
    std::lock_guard<std::mutex> lock(m_blocks->mutex);
    m_blocks->blocks.clear();
}

size_t DVCutter::BlockCount() const {
    if (!m_blocks) return 0;
    std::lock_guard<std::mutex> lock(m_blocks->mutex);
    return m_blocks->blocks.size();
}

void DVCutter::AppendBlock(const shared_ptr_s<DVBlock>& block) {
    if (!block) return;
    std::lock_guard<std::mutex> lock(m_blocks->mutex);
    m_blocks->blocks.push_back(block);
}

// The vector is copied under the lock, so a caller can walk its result while AppendBlock or
// ClearBlocks changes the sequence.
std::vector<shared_ptr_s<DVBlock>> DVCutter::Blocks() const {
    std::lock_guard<std::mutex> lock(m_blocks->mutex);
    return m_blocks->blocks;
}

// The range check runs under the same lock as the access. An index that was valid at an earlier
// BlockCount call may be past the end by now, and then gives an empty pointer.
shared_ptr_s<DVBlock> DVCutter::Block(size_t index) const {
    std::lock_guard<std::mutex> lock(m_blocks->mutex);
    return index < m_blocks->blocks.size() ? m_blocks->blocks[index] : shared_ptr_s<DVBlock>();
}

namespace {

// The contours of a block that are plain drills, in block order.
template <class F>
bool AnyDrill(const DVBlock& block, F test) {
    for (const Handle(GxEntity)& e : block.m_seqDrill) {
        // DownCast gives a null handle for an entity that is not a DVDrill, so other entities are
        // passed over and never reach the test.
        const Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
        if (!d.IsNull() && test(*d)) return true;
    }
    return false;
}

}  // namespace

int DVCutter::BlockHasLayer(const DVBlock& block, int layerCode) {
    if (AnyDrill(block, [layerCode](const DVDrill& d) { return d.m_nLayerId == layerCode; })) {
        m_lastLayerCode = layerCode;
        return 1;
    }
    // An empty block belongs to every layer. A block that holds entities but no drill of this
    // layer gives 0. Neither case touches m_lastLayerCode, which changes on a real match alone.
    return block.m_seqDrill.IsEmpty() ? 1 : 0;
}

int DVCutter::BlockHasSectionDrills(const DVBlock& block) {
    const int section = m_host->CurrentRollSection();
    if (m_host->IsPerModuleLocation() || m_host->DocumentHasModuleDrills()) {
        // Module numbers run two ahead of roll sections: section 0 visits the drills with
        // m_nLocateModule 2, section 1 those with 3.
        if (AnyDrill(block, [section](const DVDrill& d) { return d.m_nLocateModule == section + 2; })) return 1;
    } else {
        const int code = LayerCodeOfIndex(section);
        if (AnyDrill(block, [code](const DVDrill& d) { return d.m_nLayerId == code; })) {
            m_lastLayerCode = code;
            return 1;
        }
    }
    return block.m_seqDrill.IsEmpty() ? 1 : 0;
}
