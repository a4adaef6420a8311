#pragma once
// The executor reads the mark locator through the vision folder's interface.
#include "app/vision/mark_locator.h"
