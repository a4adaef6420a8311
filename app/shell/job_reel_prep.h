#pragma once
// Preparing a reel (roll-material) job: turned so that its long side runs along the
// material, split into blocks, every block on the process layer and locate module of
// the section it starts in, marks of the first section picked, repeated holes at the
// marks, and the job saved with its companion data into the job folder.

#include <string>

#include "app/shell/job_context.h"

class DVBlock;
class DVDrill;

/// The reel job folder.
inline constexpr const char* kReelJobFolder = "D:\\cvn文件\\";
/// The DXF template copied beside a prepared job.
inline constexpr const char* kReelDxfTemplate = "C:\\Program Files\\Corvanedxf\\Verarirovo.vod";

/// The path of a prepared job's file in the job folder: the title without its last
/// three characters, then the ending ("cvn", "dat" or "dxf").
std::string ReelJobPath(const std::string& title, const std::string& ending);
/// Where a block starts along the material (u of the block).
double BlockLengthStart(const DVBlock& block, int lengthAways, int dataZeroPos);

/// Turns the job so that its long side runs along the material and moves its origin
/// by DataZeroPos. 0 in block mode (nothing turned), else 1.
int OrientReelJob(TJobContext& context);
/// Moves a Layer1 contour of a block to section layer a when the block starts inside
/// section a - 8 (e = u + block width; L the section length). True when moved.
bool AssignSectionLayer(const DVBlock& block, DVDrill& drill, double e, int layer, double sectionLength);
/// The standard preparation; 1, or 0 when it handed over to the section-table one.
int PrepareReelJob(TJobContext& context);
/// The preparation by the section length table.
void PrepareReelJobBySectionTable(TJobContext& context);
/// After a job and its companion data were loaded: the section settings from the
/// companion into the roll-material dialog, when it exists.
void LoadReelCompanionSettings(TJobContext& context);
