#pragma once
// Helpers shared by the parameter store's tests: a fresh folder per test and whole
// file reads and writes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/testing/temp_dir.h"

namespace params::test {

using cv_testing::TempDir;
using cv_testing::ReadFile;
using cv_testing::WriteFile;

inline std::string TestData(std::string_view name)
{
    return std::string(CV_TESTDATA) + "/params/" + std::string(name);
}

}  // namespace params::test
