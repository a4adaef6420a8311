#include "plugins/dxf/convert/dxf_export.h"

#include <dl_dxf.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "shared/util/file_replacer.h"
#include "shared/util/qv_str.h"

namespace {

constexpr double kExpDegrees = 57.29577951308232;
// Polyline fit type whose vertices and bulges are the contour itself.
constexpr int kExpFitBulge = 0;

// An angle in degrees brought into [0, 360): readers take 360 and 0 alike, but a
// file read back must give the angle it was written from.
double ExpDegrees(double radians) {
  double a = std::fmod(radians * kExpDegrees, 360.0);
  if (a < 0.0) a += 360.0;
  if (a >= 360.0) a -= 360.0;
  return a;
}

// A fitted polyline (spline, Bezier, quadratic or rounded fit) goes out as the
// points it is drawn with, so a program that cuts the file follows the same
// contour; its control vertices alone would make another one.
void WriteExpFittedPolyline(DL_Dxf& dxf, DL_WriterA& dw, const DL_Attributes& attr, GXHANDLE e, double z,
                            bool closed) {
  const int runs = gxExpEntity(e, 1);
  for (int r = 0; r < runs; ++r) {
    std::vector<double> xs, ys;
    for (int n = gxExpGetPline(0); n > 0; --n) {
      double x = 0, y = 0;
      if (!gxExpGetVertex(&x, &y)) break;
      xs.push_back(x);
      ys.push_back(y);
    }
    // A closed run that repeats its first point is written closed without it.
    if (closed && xs.size() > 2 && xs.front() == xs.back() && ys.front() == ys.back()) {
      xs.pop_back();
      ys.pop_back();
    }
    if (xs.size() < 2) continue;
    dxf.writePolyline(dw, DL_PolylineData(static_cast<int>(xs.size()), 0, 0, closed ? 1 : 0, z), attr);
    for (std::size_t i = 0; i < xs.size(); ++i) dxf.writeVertex(dw, DL_VertexData(xs[i], ys[i], z, 0.0));
    dxf.writePolylineEnd(dw);
  }
}

void WriteExpTables(DL_Dxf& dxf, DL_WriterA& dw) {
  dw.sectionTables();
  dxf.writeVPort(dw);
  dw.tableLinetypes(3);
  dxf.writeLinetype(dw, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
  dxf.writeLinetype(dw, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
  dxf.writeLinetype(dw, DL_LinetypeData("CONTINUOUS", "Continuous", 0, 0, 0.0));
  dw.tableEnd();
  // The fixed layer table: "0", the entities' layer and a spare layer.
  dw.tableLayers(3);
  dxf.writeLayer(dw, DL_LayerData("0", 0), DL_Attributes("", 250, 100, "CONTINUOUS", 1.0));
  dxf.writeLayer(dw, DL_LayerData("mainlayer", 0), DL_Attributes("", 1, 100, "CONTINUOUS", 1.0));
  dxf.writeLayer(dw, DL_LayerData("anotherlayer", 0), DL_Attributes("", 250, 100, "CONTINUOUS", 1.0));
  dw.tableEnd();
  dw.tableStyle(1);
  // dxflib gives the dimension style its text-style handle (group 340) only from a
  // style named exactly "Standard"; any other name leaves that handle unset.
  dxf.writeStyle(dw, DL_StyleData("Standard", 0, 2.5, 1.0, 0.0, 0, 2.5, "txt", ""));
  dxf.writeView(dw);
  dxf.writeUcs(dw);
  dw.tableAppid(1);
  dxf.writeAppid(dw, "ACAD");
  dw.tableEnd();
  dxf.writeDimStyle(dw, 1, 1, 1, 1, 1);
  // Block records only for the blocks that follow.
  dxf.writeBlockRecord(dw);
  dw.tableEnd();
  dw.sectionEnd();
}

void WriteExpBlocks(DL_Dxf& dxf, DL_WriterA& dw) {
  dw.sectionBlocks();
  for (const char* name : {"*Model_Space", "*Paper_Space"}) {
    dxf.writeBlock(dw, DL_BlockData(name, 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(dw, name);
  }
  dw.sectionEnd();
}

void WriteExpEntity(DL_Dxf& dxf, DL_WriterA& dw, const DL_Attributes& attr, GXHANDLE e) {
  const double z = gxPropGetFloat(e, 5051);
  switch (gxPropGetInt(e, 5030)) {
    case 101:
      dxf.writeLine(dw,
                    DL_LineData(gxPropGetFloat(e, 5131), gxPropGetFloat(e, 5132), gxPropGetFloat(e, 5133),
                                gxPropGetFloat(e, 5134), gxPropGetFloat(e, 5135), gxPropGetFloat(e, 5136)),
                    attr);
      break;
    case 102: {
      const int count = gxPropGetInt(e, 5303);
      // An empty polyline holds nothing to keep. A polyline of one vertex (a contour
      // the operator's program splits and keeps like any other) goes out as a
      // polyline of that one vertex: left out, the contour would be lost, and failing
      // would stop every save of a drawing that holds one.
      if (count < 1) break;
      if (count > 1 && gxPropGetInt(e, 5301) != kExpFitBulge) {
        WriteExpFittedPolyline(dxf, dw, attr, e, z, gxPropGetBool(e, 5302) != 0);
        break;
      }
      dxf.writePolyline(dw, DL_PolylineData(count, 0, 0, gxPropGetBool(e, 5302) ? 1 : 0, z), attr);
      for (GXHANDLE v = gxPlineGetFirstVer(e); v; v = gxPlineGetNextVer(e, v))
        dxf.writeVertex(dw, DL_VertexData(gxPropGetFloat(v, 10001), gxPropGetFloat(v, 10002),
                                          gxPropGetFloat(v, 10003), gxPropGetFloat(v, 10021)));
      dxf.writePolylineEnd(dw);
      break;
    }
    case 103:
      dxf.writeCircle(dw, DL_CircleData(gxPropGetFloat(e, 5201), gxPropGetFloat(e, 5202), z, gxPropGetFloat(e, 5204)),
                      attr);
      break;
    case 104: {
      const double start = gxPropGetFloat(e, 5235), sweep = gxPropGetFloat(e, 5236), end = gxPropGetFloat(e, 5237);
      const double a1 = sweep > 0 ? start : end, a2 = sweep > 0 ? end : start;
      dxf.writeArc(dw,
                   DL_ArcData(gxPropGetFloat(e, 5231), gxPropGetFloat(e, 5232), z, gxPropGetFloat(e, 5234),
                              ExpDegrees(a1), ExpDegrees(a2)),
                   attr);
      break;
    }
    case 107:
      dxf.writePoint(dw, DL_PointData(gxPropGetFloat(e, 5102), gxPropGetFloat(e, 5103), z), attr);
      break;
    default: break;
  }
}

}  // namespace

bool DxfExportDrawing(const char16_t* fileName, GXHANDLE drawing, std::string* error) {
  if (error) *error = kDxfCannotOpen;
  if (fileName == nullptr) return false;
  GXHANDLE model = gxPropGetHandle(drawing, 3151);
  if (model == nullptr) model = gxDrwGetFirstObject(drawing, 10);
  if (model == nullptr) return false;
  // dxflib writes a temporary file beside the target, renamed over it once whole:
  // an export that fails keeps the old file and leaves no half file.
  FileReplacer file(CQvStr::ToUtf8(fileName));
  DL_Dxf dxf;
  std::unique_ptr<DL_WriterA> dw;
  if (file.Begin()) dw.reset(dxf.out(file.TemporaryPath().c_str(), DL_Codes::AC1015));
  if (!dw || dw->openFailed()) {
    std::printf("Cannot open file for writing.\n");
    return false;
  }
  dxf.writeHeader(*dw);
  dw->sectionEnd();
  WriteExpTables(dxf, *dw);
  WriteExpBlocks(dxf, *dw);
  dw->sectionEntities();
  const DL_Attributes attr("mainlayer", 256, -1, "BYLAYER", 1.0);
  for (GXHANDLE e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e)) {
    GXHANDLE layer = gxPropGetHandle(e, 5020);
    if (layer && gxPropGetBool(layer, 4120)) continue;
    WriteExpEntity(dxf, *dw, attr, e);
  }
  dw->sectionEnd();
  dxf.writeObjects(*dw);
  dxf.writeObjectsEnd(*dw);
  dw->dxfEOF();
  dw->close();
  // The writer's stream keeps its failure (a short write or close) in its state.
  if (dw->openFailed()) file.Fail(0);
  return file.Commit();
}
