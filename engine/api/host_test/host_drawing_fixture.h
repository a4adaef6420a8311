// What a host does before it draws: a configuration folder of its own, the library
// started, one drawing and its model space. Built only against vextral64.h, like the
// host tests that use it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "vextral64.h"

class HostDrawingTest : public ::testing::Test {
 protected:
  /// `name` keeps the configuration folders of host programs that run at once apart.
  explicit HostDrawingTest(std::string name) : m_name(std::move(name)) {}

  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("vextral-" + m_name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Config");
    ASSERT_EQ(gxPropPutStr(nullptr, 17, (folder / "Config").u16string().c_str()), 1);
    ASSERT_EQ(gxInitialize(), 1);
    drawing = gxCreateDrawing();
    ASSERT_NE(drawing, nullptr);
    model = gxDrwGetFirstObject(drawing, 10);
    ASSERT_NE(model, nullptr);
  }
  void TearDown() override {
    if (drawing) gxDeleteDrawing(drawing);
    gxUninitialize(0);
    std::filesystem::remove_all(folder);
  }

  std::filesystem::path folder;
  GXHANDLE drawing = nullptr;
  GXHANDLE model = nullptr;

 private:
  std::string m_name;
};
