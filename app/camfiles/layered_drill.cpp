#include "app/camfiles/layered_drill.h"

#include <algorithm>
#include <cmath>

#include "app/cam/drill.h"
#include "app/camfiles/cam_file_open.h"
#include "app/camfiles/camfiles_log.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/number_text.h"
#include "app/camfiles/prj_interface.h"
#include "app/camfiles/read_over_constructs.h"
#include "app/shell/core/logger.h"
#include "platform/core/text.h"

namespace {

constexpr int kMaxTool = 999999;

bool IsDecDigit(char c) { return c >= '0' && c <= '9'; }

// Applies a unit header and its optional comma rule.
void ApplyHeader(TLayeredDrillReader& r, std::string_view text, size_t end, bool metric) {
  if (r.bFormatOverride) return;
  r.bMetric = metric ? 1 : 0;
  r.nIntDigits = metric ? 3 : 2;
  r.nDecDigits = metric ? 3 : 4;
  r.bHeaderFormat = 1;
  size_t comma = text.find(',', end);
  if (comma == std::string_view::npos) return;
  std::string_view rest = text.substr(comma + 1);
  if (rest.substr(0, 2) == "LZ") {
    r.cZeroMode = 'L';
  } else if (rest.substr(0, 2) == "TZ") {
    r.cZeroMode = 'T';
  } else {
    r.cZeroMode = 'D';
  }
}

// A coordinate written as digits without a point, scaled by the zero mode and unit.
double ReadCoordinate(const TLayeredDrillReader& r, std::string_view text, size_t& pos) {
  size_t start = pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  size_t first = pos;
  double v = 0;
  while (pos < text.size() && IsDecDigit(text[pos])) v = v * 10 + (text[pos++] - '0');
  int k = static_cast<int>(pos - first);
  if (pos < text.size() && text[pos] == '.') {
    // A written point gives the value as it stands.
    double frac = 0.1;
    ++pos;
    while (pos < text.size() && IsDecDigit(text[pos])) {
      v += (text[pos++] - '0') * frac;
      frac /= 10;
    }
  } else if (r.cZeroMode == 'L') {
    v /= std::pow(10.0, k - r.nIntDigits);
  } else if (r.cZeroMode == 'T') {
    v /= std::pow(10.0, r.nDecDigits);
  }
  (void)start;
  if (negative) v = -v;
  return r.bMetric ? v : v * 25.4;
}

// M71 (metric) and M72 (inch) switch the unit of what follows, in the header or the
// body; without a unit header they also bring that unit's usual digit counts.
void ApplyUnitCode(TLayeredDrillReader& r, int code) {
  if (r.bFormatOverride || (code != 71 && code != 72)) return;
  const bool metric = code == 71;
  r.bMetric = metric ? 1 : 0;
  if (r.bHeaderFormat) return;
  r.nIntDigits = metric ? 3 : 2;
  r.nDecDigits = metric ? 3 : 4;
}

}  // namespace

int ParseLayeredDrillLine(TLayeredDrillReader& r, std::string_view text, TLayeredDrillLine& rec) {
  rec = TLayeredDrillLine{};
  size_t pos = 0;
  bool afterG = false;
  while (pos < text.size()) {
    char c = text[pos];
    switch (c) {
      case 'G': {
        ++pos;
        pos += camfiles::ReadIntPrefix(text.substr(pos), rec.nG);
        rec.nFlags |= 4;
        afterG = true;
        break;
      }
      case 'I':
        if (text.substr(pos, 4) != "INCH") {
          Log()->WriteLine(CLogger::WARNING, "Line %d:Invalid I ...", r.nLine);
          return 0;
        }
        rec.nKind = 3;
        ApplyHeader(r, text, pos + 4, false);
        return 1;
      case 'M':
        if (pos + 1 < text.size() && IsDecDigit(text[pos + 1])) {
          rec.nKind = 2;
          camfiles::ReadIntPrefix(text.substr(pos + 1), rec.nNumber);
          return 1;
        }
        if (text.substr(pos, 6) != "METRIC") {
          Log()->WriteLine(CLogger::WARNING, "Line %d:Invalid M ...", r.nLine);
          return 0;
        }
        rec.nKind = 3;
        ApplyHeader(r, text, pos + 6, true);
        return 1;
      case 'T': {
        ++pos;
        pos += camfiles::ReadIntPrefix(text.substr(pos), rec.nNumber);
        // Tool numbers are small; the bound keeps the aperture number (n + 10) an int.
        rec.nNumber = std::clamp(rec.nNumber, -kMaxTool, kMaxTool);
        if (pos >= text.size()) {
          rec.nKind = 5;
          return 1;
        }
        bool hasC = false;
        while (pos < text.size()) {
          char l = text[pos++];
          if (l == 'C') {
            double d = 0;
            pos += camfiles::ReadRealPrefix(text.substr(pos), d);
            rec.def.fC = r.bMetric ? d : d * 25.4;
            hasC = true;
          } else if (l == 'F' || l == 'B' || l == 'S' || l == 'H') {
            int v = 0;
            pos += camfiles::ReadIntPrefix(text.substr(pos), v);
            (l == 'F' ? rec.def.nF : l == 'B' ? rec.def.nB : l == 'S' ? rec.def.nS : rec.def.nH) = v;
          }
        }
        if (!hasC) {
          Log()->WriteLine(CLogger::WARNING, "Line %d:Invalid TDEF ...", r.nLine);
          return 0;
        }
        rec.nKind = 4;
        return 1;
      }
      case 'X':
      case 'Y': {
        ++pos;
        rec.nKind = 1;
        double v = ReadCoordinate(r, text, pos);
        if (c == 'X') {
          (afterG ? rec.fX2 : rec.fX) = v;
          rec.nFlags |= afterG ? 8 : 1;
        } else {
          (afterG ? rec.fY2 : rec.fY) = v;
          rec.nFlags |= afterG ? 16 : 2;
        }
        break;
      }
      default:
        if (pos == 0) return 0;
        ++pos;
        break;
    }
  }
  return rec.nKind != 0 || rec.nFlags != 0 ? 1 : 0;
}

int ReadLayeredDrillFile(TLayeredDrillReader& r, DVJobData& job, const TCamFileRequest& request) {
  r.constructs.clear();
  if (request.pConstructs) request.pConstructs->clear();
  std::unique_ptr<CVirtualFile> file = camfiles::OpenRequestFile(request, false);
  if (!file) return 0;
  job.m_nBlockMode = 1;
  r.nLine = 0;
  r.bMetric = 1;
  r.cZeroMode = 'L';
  r.nIntDigits = 3;
  r.nDecDigits = 3;
  r.nLayer = 1;
  r.bFormatOverride = request.bFormatOverride;
  if (r.bFormatOverride) {
    r.bMetric = request.bMetric;
    r.cZeroMode = request.cZeroMode;
    r.nIntDigits = request.nIntDigits;
    r.nDecDigits = request.nDecDigits;
  }
  r.mapDefs.clear();
  r.bHeaderFormat = 0;
  r.pCurrentLayer = nullptr;
  TPoint2d prev{0, 0};
  std::string line;
  TLayeredDrillLine rec;
  while (file->ReadLine(line)) {
    size_t b = line.find_first_not_of(" \t\r\n");
    size_t e = line.find_last_not_of(" \t\r\n");
    std::string_view text = b == std::string::npos ? std::string_view() : std::string_view(line).substr(b, e - b + 1);
    ++r.nLine;
    if (text.size() > 1 && text[0] == 'R' && IsDecDigit(text[1])) {
      camfiles::NoteReadOverConstruct(r.constructs, "R", r.nLine);
    }
    if (!ParseLayeredDrillLine(r, text, rec)) continue;
    Handle(DVImage) image = job.GetCurrentImage();
    switch (rec.nKind) {
      case 1: {
        const double x = (rec.nFlags & 1) ? rec.fX : prev.x;
        const double y = (rec.nFlags & 2) ? rec.fY : prev.y;
        auto def = r.mapDefs.find(r.nLayer);
        if (def == r.mapDefs.end()) {
          Log()->WriteLine(CLogger::WARNING, "Line %d: Layer %d is not defined!", r.nLine, r.nLayer);
          break;
        }
        Handle(DVDrill) drill = r.pPrjSpec->CreateDrill(request.nFileKind, 0);
        if (drill.IsNull()) break;
        if ((rec.nFlags & 4) && rec.nG == 85) {
          drill->m_bFlash = 0;
          drill->m_nDCode = r.nLayer + 10;
          auto aperture = image->m_mapApertures.find(r.nLayer + 10);
          drill->m_pAperture = aperture == image->m_mapApertures.end() ? nullptr : aperture->second.get();
          if (!drill->m_pAperture) {
            // No aperture (a zero diameter): the slot is kept as its centre line.
            drill->m_nDCode = 0;
          }
          drill->AddLineVertex({x, y});
          drill->AddLineVertex({rec.fX2, rec.fY2});
        } else {
          double radius = def->second.fC / 2;
          TArcData arc;
          arc.nSense = SENSE_CW;
          arc.fCx = x;
          arc.fCy = y;
          drill->AddLineVertex({x - radius, y});
          drill->AddVertex({x - radius, y}, arc);
          prev = {x, y};
        }
        if (!r.pCurrentLayer) {
          Handle(DVLayer) unknown = new DVLayer();
          unknown->m_strName = "Unknown";
          image->AppendLayer(unknown);
          r.pCurrentLayer = unknown.get();
          r.pPrjSpec->SelectLayerByName("Unknown");
          Log()->WriteLine(CLogger::WARNING, "Line %d: No layer for hole data !", r.nLine);
        }
        AttachDrillToLayer(drill, *r.pCurrentLayer);
        break;
      }
      case 4: {
        const int n = rec.nNumber;
        if (r.mapDefs.count(n)) {
          Log()->WriteLine(CLogger::WARNING, "Line %d: Layer %d definition is already exists,update it!", r.nLine, n);
        }
        r.nLayer = n;
        r.mapDefs[n] = rec.def;
        if (rec.def.fC != 0) {
          auto aperture = std::make_unique<S_APERTURE_PARA>();
          aperture->nDCode = n + 10;
          aperture->nType = ATYPE_CIRCLE;
          aperture->seqModifiers.Append(rec.def.fC);
          image->BindAperture(n + 10, std::move(aperture));
        }
        break;
      }
      case 5: {
        const int n = rec.nNumber;
        if (!r.mapDefs.count(n)) {
          Log()->WriteLine(CLogger::WARNING, "Line %d: [TSEL] Layer %d is not defined!", r.nLine, n);
          break;
        }
        Handle(DVLayer) layer = new DVLayer();
        layer->m_strName = platform::FormatC("Layer%d", n);
        layer->m_nLayerType = n;
        image->AppendLayer(layer);
        r.pCurrentLayer = layer.get();
        r.pPrjSpec->SelectLayerByName(layer->m_strName);
        r.nLayer = n;
        break;
      }
      case 2: ApplyUnitCode(r, rec.nNumber); break;
      default: break;
    }
  }
  if (request.pConstructs) *request.pConstructs = r.constructs;
  return 1;
}
