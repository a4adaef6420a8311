#pragma once
// For a test that runs one test of its own program in a child process.

#include <unistd.h>

#include <string>
#include <vector>

namespace cv_testing {

/// The environment for a child that runs one test of this program by --gtest_filter:
/// this process's environment without the shard selection CTest gives the parent,
/// which would otherwise leave the filtered test out of the child's shard.
inline std::vector<std::string> ChildTestEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("GTEST_TOTAL_SHARDS=", 0) == 0 || entry.rfind("GTEST_SHARD_INDEX=", 0) == 0) continue;
        env.push_back(entry);
    }
    return env;
}

/// Pointers into `env` for posix_spawn/exec, ending with a null.
inline std::vector<char*> EnvironmentPointers(std::vector<std::string>& env) {
    std::vector<char*> pointers;
    for (std::string& e : env) pointers.push_back(e.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace cv_testing
