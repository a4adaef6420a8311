/*
 * Links contours to the layer or block that lists them, and empties a job's block data. A block's
 * contours keep the addresses of the block and its list, so the block must stay in place
 * meanwhile.
 */
#include "app/cam/block_data.h"

#include "app/cam/drill.h"

void AttachDrillToLayer(const Handle(DVDrill)& drill, DVLayer& layer) {
  drill->m_pLayer = &layer;
  drill->m_nOwnerKind = 1;
  drill->m_nPolarity = layer.m_nPolarity;
  layer.m_seqDrill.Append(drill);
}

void AttachDrillToBlock(const Handle(DVDrill)& drill, DVBlock& block) {
  SetDrillOwnerBlock(*drill, block);
  block.m_seqDrill.Append(drill);
}

void SetDrillOwnerBlock(DVDrill& drill, DVBlock& block) {
  drill.m_pOwnerBlock = &block;
  drill.m_nOwnerKind = 0;
  drill.m_pOwnerList = &block.m_seqDrill;
}

DVBlockData::DVBlockData() : m_hFreeLayer(new DVLayer()) {}

void DVBlockData::Clear() {
  m_seqBlocks.Clear();
  // Only the list is emptied; the layer object stays, so handles to it remain good.
  m_hFreeLayer->m_seqDrill.Clear();
  m_seqLocateModules.Clear();
}
