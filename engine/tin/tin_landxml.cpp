// LandXML 1.1 export of the surface: its points and faces as one TIN surface and
// the isolines as contours.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/tin/tin_model.h"
#include "platform/core/text.h"
#include "shared/util/file_replacer.h"

namespace gx::tin {

std::filesystem::path TinMappedPath(std::u16string_view path);

namespace {
// Texts go out as UTF-8 with the five XML special characters escaped, so that any
// name a user typed leaves a well-formed document.
std::string XmlText(std::u16string_view text) {
  const std::string utf8 = platform::Utf16ToUtf8Lossy(text);
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

class XmlLines {
 public:
  explicit XmlLines(FileReplacer& file) : m_file(file) {}
  // Lines end in CR LF, as the export has always written them.
  void Line(const std::string& text) { Put(text + "\r\n"); }
  // Lines go out in large blocks, not a system call each; after a failed write the
  // rest goes nowhere, as the replacer remembers the failure.
  void Put(const std::string& text) {
    m_pending += text;
    if (m_pending.size() >= kBlock) Flush();
  }
  void Flush() {
    m_file.Write(m_pending);
    m_pending.clear();
  }

 private:
  static constexpr std::size_t kBlock = 1 << 20;
  FileReplacer& m_file;
  std::string m_pending;
};
}  // namespace

bool CTinModel::ExportLandXml(std::u16string_view path) const {
  const std::filesystem::path target = TinMappedPath(path);
  if (target.empty()) return false;
  // Written beside the target and renamed over it: a failed write leaves no half file.
  FileReplacer file(target);
  if (!file.Begin()) return false;
  XmlLines out(file);
  auto num = [](double v) { return FormatTinNumber(v, 5); };
  // No encoding declaration: XML reads a file without one as UTF-8, which it is.
  out.Line("<?xml version=\"1.0\"?>");
  out.Line(
      "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.1\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:schemaLocation=\"http://www.landxml.org/schema/LandXML-1.1 "
      "http://www.landxml.org/schema/LandXML-1.1/LandXML-1.1.xsd\" date=\"2006-04-16\" time=\"11:17:59\" "
      "version=\"1.1\" language=\"English\" readOnly=\"false\">");
  out.Line("<Units>");
  out.Line(
      "<Metric areaUnit=\"squareMeter\" linearUnit=\"meter\" volumeUnit=\"cubicMeter\" temperatureUnit=\"Celsius\" "
      "pressureUnit=\"mmHG\" angularUnit=\"decimal degrees\" directionUnit=\"decimal degrees\"></Metric>");
  out.Line("</Units>");
  out.Line("<Project name=\"" + XmlText(GetLandXmlText(LandXmlText::kProject)) + "\"></Project>");
  out.Line("<Application name=\"" + XmlText(GetLandXmlText(LandXmlText::kApplication)) + "\" desc=\"" +
           XmlText(GetLandXmlText(LandXmlText::kDescription)) + "\" manufacturer=\"" +
           XmlText(GetLandXmlText(LandXmlText::kManufacturer)) + "\" version=\"" +
           XmlText(GetLandXmlText(LandXmlText::kVersion)) + "\" manufacturerURL=\"" +
           XmlText(GetLandXmlText(LandXmlText::kUrl)) + "\" timeStamp=\"" +
           XmlText(GetLandXmlText(LandXmlText::kTime)) + "\"></Application>");
  out.Line("<Surfaces>");
  out.Line(" <Surface name=\"QV\">");
  out.Line("  <Definition surfType=\"TIN\">");
  out.Line("   <Pnts>");
  for (const CTinPoint* p = FirstPoint(); p; p = p->NextPoint())
    out.Line("    <P id=\"" + std::to_string(p->number) + "\" name=\"" + XmlText(p->name) + "\">" + num(p->x) + " " +
             num(p->y) + " " + num(p->z) + "</P>");
  out.Line("   </Pnts>");
  out.Line("   <Faces>");
  for (const CTinTrian* t = FirstTrian(); t; t = t->NextTrian())
    out.Line("    <F>" + std::to_string(t->v[0]->number) + " " + std::to_string(t->v[1]->number) + " " +
             std::to_string(t->v[2]->number) + "</F>");
  out.Line("   </Faces>");
  out.Line("  </Definition>");
  out.Line(" </Surface>");
  out.Line("</Surfaces>");
  out.Line("<Contours>");
  for (const CTinIsoline* iso = FirstIso(); iso; iso = iso->NextIso()) {
    out.Line("  <Contour elev=\"" + num(iso->level) + "\">");
    out.Put("    <PntList2D>");
    bool firstVertex = true;
    for (const CTinIsoVertex& v : iso->Vertices()) {
      out.Put((firstVertex ? "" : " ") + num(v.x) + " " + num(v.y));
      firstVertex = false;
    }
    out.Line("</PntList2D>");
    out.Line("  </Contour>");
  }
  out.Line("</Contours>");
  out.Line("</LandXML>");
  out.Flush();
  return file.Commit();
}

}  // namespace gx::tin
