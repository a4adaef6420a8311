#pragma once
// Test set-up for code that drives libVextral64.so: the engine started once with its
// configuration in a temporary folder, a fresh drawing per test, and readers of what
// the drawing holds.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/api/vextral64.h"

namespace plugtest {

class EngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool started = false;
    if (started) return;
    const auto config = std::filesystem::temp_directory_path() / ("plugin-engine-" + std::to_string(::getpid()));
    std::filesystem::create_directories(config);
    gxPropPutStr(nullptr, 17, config.u16string().c_str());
    gxInitialize();
    started = true;
  }
  void SetUp() override {
    drawing = gxCreateDrawing();
    ASSERT_NE(drawing, nullptr);
  }
  void TearDown() override {
    gxDeleteDrawing(drawing);
    for (const auto& f : files_) std::filesystem::remove(f);
  }

  /// A temporary file holding the bytes, removed after the test.
  std::u16string WriteFile(const std::string& bytes, const std::string& ext) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("plugin-test-" + std::to_string(::getpid()) + "-" + std::to_string(files_.size()) + ext);
    std::ofstream(path, std::ios::binary) << bytes;
    files_.push_back(path);
    return path.u16string();
  }

  GXHANDLE Model() const { return gxDrwGetFirstObject(drawing, 10); }

  std::vector<GXHANDLE> Entities(GXHANDLE block = nullptr) const {
    if (block == nullptr) block = Model();
    std::vector<GXHANDLE> out;
    for (GXHANDLE e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e)) out.push_back(e);
    return out;
  }

  std::vector<GXHANDLE> Layers() const {
    std::vector<GXHANDLE> out;
    for (GXHANDLE l = gxDrwGetFirstObject(drawing, 1); l; l = gxDrwGetNextObject(drawing, l)) out.push_back(l);
    return out;
  }

  static std::u16string Name(GXHANDLE record) {
    const char16_t* s = gxPropGetStr(record, 4002);
    return s ? std::u16string(s) : std::u16string();
  }

  /// How many model-space entities lie on the layer (counted by copying them onto a
  /// scratch layer, which leaves the originals as they are).
  int CountOnLayer(GXHANDLE layer) {
    GXHANDLE scratch = gxDrwGetObjectByName(drawing, 1, u"count scratch");
    if (scratch == nullptr) scratch = gxDrwAddLayer(drawing, u"count scratch", u"7", nullptr, 0);
    const int n = gxBlockCopyLayer(Model(), layer, scratch);
    gxLayerClear(scratch, Model());
    return n;
  }

  /// The vertices (x, y) of a polyline.
  static std::vector<std::pair<double, double>> Vertices(GXHANDLE pline) {
    std::vector<std::pair<double, double>> out;
    for (GXHANDLE v = gxPlineGetFirstVer(pline); v; v = gxPlineGetNextVer(pline, v))
      out.emplace_back(gxPropGetFloat(v, 10001), gxPropGetFloat(v, 10002));
    return out;
  }

  GXHANDLE drawing = nullptr;

 private:
  std::vector<std::filesystem::path> files_;
};

}  // namespace plugtest
