#pragma once
// The application's contour factory and layer selector, as the CAM readers include it.

#include "app/cam/contour_factory.h"
