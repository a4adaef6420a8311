#include "engine/api/tin_drawing_section.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/database/drawing.h"
#include "engine/database/file_sections.h"
#include "engine/tin/tin_model.h"
#include "shared/util/qv_stream.h"

namespace gx {

namespace {

using gx::tin::CTinModel;
using gx::tin::TheTinModel;

// A record that read completely: the surface replaces the engine's when applied.
class LoadedTin : public GxLoadedSection {
 public:
  LoadedTin(std::vector<std::uint8_t> bytes, std::int32_t version) : m_bytes(std::move(bytes)), m_version(version) {}
  void Apply(GxDrawing&) override {
    CTinModel& model = TheTinModel();
    model.Clear();
    CQvStream s;
    if (s.OpenMemoryRead(m_bytes.data(), m_bytes.size())) {
      s.SetVersion(m_version);
      model.ReadRecord(s);
    }
    model.UpdateExtents();
  }

 private:
  std::vector<std::uint8_t> m_bytes;
  std::int32_t m_version;
};

class TinSection : public GxFileSection {
 public:
  Tag FileTag() const override { return {'T', 'I', 'N', 'S'}; }
  // A surface without points has nothing a drawing needs to keep.
  bool HasContent(const GxDrawing&) const override { return TheTinModel().PointCount() > 0; }
  bool Write(const GxDrawing&, CQvStream& stream) const override { return TheTinModel().WriteRecord(stream); }
  std::unique_ptr<GxLoadedSection> Read(CQvStream& stream) const override {
    // Read into a model of its own first: a damaged record must not cost the
    // engine's surface anything.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream.Remaining()));
    if (!bytes.empty() && !stream.Read(bytes.data(), bytes.size())) return nullptr;
    CQvStream check;
    if (!check.OpenMemoryRead(bytes.data(), bytes.size())) return nullptr;
    check.SetVersion(stream.Version());
    CTinModel trial;
    if (!trial.ReadRecord(check)) return nullptr;
    return std::make_unique<LoadedTin>(std::move(bytes), stream.Version());
  }
};

}  // namespace

void InstallTinDrawingSection() { RegisterFileSection(std::make_unique<TinSection>()); }

}  // namespace gx
