#pragma once

#include "app/shell/core/logger.h"

/// The program log the CAM file readers and writers report to. One definition for
/// the folder, so its files can share a translation unit.
inline CLogger* Log() { return CLogger::GetInstance(); }
