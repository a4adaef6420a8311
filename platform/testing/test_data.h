#pragma once

// Every test program sees this header first (cv_test). The fixture folder
// (testdata/ of the checkout) is a value of the test program, not a string written
// into each test object, so checkouts in other folders share compiled tests through
// the compiler cache.
const char* CvTestDataRoot();
#define CV_TESTDATA (CvTestDataRoot())
