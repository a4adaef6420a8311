/*
 * Checks path lookup and mapping while each test controls the two environment variables. ScopedEnv
 * objects set or clear CORVANE_HOME and CORVANE_DATA, and their destructors put the earlier values
 * back, so one test does not leak into the next. The environment belongs to the whole process, so
 * these tests must not run in parallel threads.
 */
#include "platform/core/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace platform {
namespace {

// Sets an environment variable for one scope and restores the old value.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The text is copied because a later setenv or unsetenv may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Borrowed pointer that must outlive the object, as the string literals used here do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Paths, ProgramDirIsTheExecutablesFolderByDefault) {
    ScopedEnv home("CORVANE_HOME", nullptr);
    ScopedEnv data("CORVANE_DATA", nullptr);
    const std::filesystem::path dir = ProgramDir();
    // Needs an entry of this name beside the running executable.
    EXPECT_TRUE(std::filesystem::exists(dir / "platform_core_tests")) << dir;
    EXPECT_EQ(DataRoot(), dir / "drives");
    EXPECT_EQ(ProgramFile("Lang\\en.ini"), dir / "Lang/en.ini");
}

TEST(Paths, EnvironmentOverridesBothRoots) {
    ScopedEnv home("CORVANE_HOME", "/opt/corvane");
    {
        ScopedEnv data("CORVANE_DATA", nullptr);
        EXPECT_EQ(ProgramDir(), "/opt/corvane");
        EXPECT_EQ(DataRoot(), "/opt/corvane/drives");
    }
    // CORVANE_HOME is still set here, which shows that the data variable wins over the folder
    // derived from the program directory.
    ScopedEnv data("CORVANE_DATA", "/srv/laser");
    EXPECT_EQ(DataRoot(), "/srv/laser");
    EXPECT_EQ(ProgramFile("Param.ini"), "/opt/corvane/Param.ini");
}

TEST(Paths, MapsStoredWindowsPaths) {
    ScopedEnv home("CORVANE_HOME", "/opt/corvane");
    ScopedEnv data("CORVANE_DATA", "/srv/laser");
    const struct {
        const char* stored;
        const char* mapped;
    } cases[] = {
        {"D:\\Jobs\\part 1.dxf", "/srv/laser/D/Jobs/part 1.dxf"},
        {"d:\\Jobs\\a.dxf", "/srv/laser/D/Jobs/a.dxf"},  // drive letters are one folder each
        {"C:/Mixed\\slashes/x", "/srv/laser/C/Mixed/slashes/x"},
        {"E:\\", "/srv/laser/E"},
        {"E:", "/srv/laser/E"},
        {"F:rel\\x", "/srv/laser/F/rel/x"},
        {"\\Param\\Laser.ini", "/opt/corvane/Param/Laser.ini"},
        {"Param\\Laser.ini", "Param/Laser.ini"},
        {"/already/posix", "/already/posix"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MapPath(c.stored), std::filesystem::path(c.mapped)) << c.stored;
}

}  // namespace
}  // namespace platform
