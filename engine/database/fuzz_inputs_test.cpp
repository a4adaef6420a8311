#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/testing_entity.h"

namespace {

// Every seed and every input the drawing fuzzer once failed on goes through the
// reader as the fuzzer feeds it (first byte: even memory, odd file) and, when it
// loads, must save and load again.
TEST(FuzzInputsTest, SeedsAndRegressionsLoadOrFailCleanly) {
  ResetEngineContext();
  TestSegment::Register();
  const std::filesystem::path root = std::filesystem::path(CV_TESTDATA) / "database";
  int inputs = 0;
  for (const char* folder : {"fuzz_corpus", "fuzz_regressions"}) {
    if (!std::filesystem::exists(root / folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
      if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') continue;
      std::ifstream f(entry.path(), std::ios::binary);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
      if (bytes.empty()) continue;
      ++inputs;
      GxDrawing d;
      d.InitNew();
      if (!d.LoadFromMem(bytes.data() + 1, bytes.size() - 1)) continue;
      const std::int64_t n = d.SaveToMem(nullptr, 0);
      std::vector<std::uint8_t> image(static_cast<std::size_t>(n));
      ASSERT_EQ(d.SaveToMem(image.data(), n), n) << entry.path();
      GxDrawing again;
      EXPECT_TRUE(again.LoadFromMem(image.data(), image.size())) << entry.path();
    }
  }
  EXPECT_GT(inputs, 0);
}

}  // namespace
