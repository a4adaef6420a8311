#pragma once
// The cycle's locator is the vision folder's IMarkLocator. This name stays for callers
// written against the panel controller's first interface; new code uses IMarkLocator.

#include "app/vision/mark_locator.h"

class ICycleLocator : public IMarkLocator {};
