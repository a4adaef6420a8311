// Parameter blocks of a Gerber file (between percent signs): format, unit, offset,
// scale, mirror, image and layer names and polarities, apertures and macros.
#include <algorithm>
#include <cmath>

#include "app/camfiles/aperture.h"
#include "app/camfiles/aperture_merge_index.h"
#include "app/camfiles/camfiles_log.h"
#include "app/camfiles/gerber_file.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/number_text.h"
#include "app/camfiles/prj_interface.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Letters that begin the digit counts of a format statement: a zero-omission or
// notation slot holding one of them was left out by the writer.
bool IsFormatLetter(char c) { return c == 'N' || c == 'G' || c == 'M' || c == 'X' || c == 'Y'; }

// The number after `letter` in a parameter body such as "X2Y3I5.0J0" (0 without one).
double ParameterValue(std::string_view body, char letter) {
  size_t at = body.find(letter);
  return at == std::string_view::npos ? 0.0 : camfiles::RealPrefix(body.substr(at + 1));
}

// Whether a parameter that the reader reads over changes the image: a knockout, a
// rotation, an axis exchange or an included file. Their default forms (a bare KO,
// RO0, ASAXBY) change nothing.
const char* ReadOverImageChange(std::string_view code, std::string_view body) {
  if (code == "KO") return body.empty() ? nullptr : "KO";
  if (code == "RO") return camfiles::RealPrefix(body) != 0 ? "RO" : nullptr;
  if (code == "AS") return body == "AXBY" ? nullptr : "AS";
  if (code == "IF") return "IF";
  return nullptr;
}

// Names of images and layers keep at most this many characters.
constexpr size_t kMaxNameLength = 49;
// Most modifiers of one aperture, and most primitive blocks read in one text.
constexpr size_t kMaxApertureModifiers = 102;
constexpr int kMaxMacroBlocks = 102;

}  // namespace

double CGerberFile::StandardModifierFactor(const S_APERTURE_PARA& record, int position) const {
  // A polygon's vertex count and rotation are no lengths; every other modifier of a
  // standard aperture is, and follows the unit. The scale factors apply where the
  // aperture is used (DrawnAperture), as they scale the image drawn then.
  if (record.nType == ATYPE_POLYGON && (position == 2 || position == 3)) return 1.0;
  return m_fUnitFactor;
}

int CGerberFile::Fail() {
  m_bError = 1;
  return 0;
}

void CGerberFile::SkipToStar(std::string_view t, size_t& p, const char* code) {
  size_t star = t.find('*', p);
  if (star == std::string_view::npos) {
    Log()->WriteLine(CLogger::WARNING, "Missing the datablock terminator '*' at [%s]", code);
    p = t.size();
  } else {
    p = star + 1;
  }
}

int CGerberFile::ParseParameter(std::string_view text, size_t& taken) {
  size_t p = 0;
  while (p < text.size() && IsBlank(text[p])) ++p;
  if (p >= text.size()) {
    taken = text.size();
    return 0;
  }
  int result = 0;
  if (m_bInMacro) {
    result = ParseMacroBlocks(text, p);
    taken = p;
    return result;
  }
  char c0 = text[p];
  char c1 = p + 1 < text.size() ? text[p + 1] : ' ';
  std::string code{c0, c1};
  if (code == "AD") {
    result = ParseAD(text, p);
  } else if (code == "AM") {
    result = ParseAM(text, p);
  } else if (code == "FS") {
    result = ParseFS(text, p);
  } else if (code == "IN") {
    result = ParseName(text, p, false);
  } else if (code == "IP") {
    result = ParseIP(text, p);
  } else if (code == "LN") {
    result = ParseName(text, p, true);
  } else if (code == "LP") {
    result = ParseLP(text, p);
  } else if (code == "MI") {
    result = ParseMI(text, p);
  } else if (code == "MO") {
    result = ParseMO(text, p);
  } else if (code == "OF") {
    result = ParseOffsetOrScale(text, p, false);
  } else if (code == "SF") {
    result = ParseOffsetOrScale(text, p, true);
  } else if (code == "SR") {
    result = ParseSR(text, p);
  } else if (code == "IR") {
    result = ParseIR(text, p);
  } else if (c0 == 'T' && (c1 == 'F' || c1 == 'A' || c1 == 'O' || c1 == 'D')) {
    // Attributes describe the file and its objects; they draw nothing. Counted, and
    // said once when the file is read.
    if (m_nAttributes++ == 0) m_nFirstAttributeLine = m_nLine;
    SkipToStar(text, p, code.c_str());
    result = 1;
  } else {
    Log()->WriteLine(CLogger::WARNING, "No support for [%c%c] at line %d:\n\"%s\"\n", c0, c1, m_nLine,
                     m_strText.c_str());
    size_t star = text.find('*', p);
    const size_t bodyEnd = star == std::string_view::npos ? text.size() : star;
    const size_t bodyStart = std::min(p + 2, bodyEnd);
    if (const char* change = ReadOverImageChange(code, text.substr(bodyStart, bodyEnd - bodyStart))) {
      NoteConstruct(change);
    }
    if (star == std::string_view::npos) {
      Log()->WriteLine(CLogger::WARNING, "Missing the datablock terminator '*' at [%c%c]", c0, c1);
      p = text.size();
    } else {
      p = star + 1;
    }
    result = 1;
  }
  taken = p;
  return result;
}

int CGerberFile::ParseFS(std::string_view t, size_t& p) {
  const size_t start = p;
  if (start + 2 >= t.size()) {
    Log()->WriteLine(CLogger::ERROR, "incomplete FS data at [ZO]!");
    return Fail();
  }
  // Some writers leave out the zero-omission letter (%FSAX24Y24*%, as an old Eagle
  // does) or the notation letter: a slot that already holds the next part is read as
  // missing, with the common defaults, and is not taken.
  size_t q = start + 2;
  char zo = t[q];
  if (zo == 'D' || zo == 'L' || zo == 'T') {
    m_cZeroOmit = zo;
    ++q;
  } else {
    m_cZeroOmit = 'L';
    Log()->WriteLine(CLogger::WARNING, "no zero omitting para detected!set 'L' to it!");
    if (zo != 'A' && zo != 'I' && !IsFormatLetter(zo)) ++q;
  }
  if (q >= t.size()) {
    Log()->WriteLine(CLogger::ERROR, "incomplete FS data at [CN]!");
    return Fail();
  }
  char cn = t[q];
  if (cn == 'A' || cn == 'I') {
    m_cNotation = cn;
    m_bIncremental = cn == 'I';
    ++q;
  } else {
    m_cNotation = 'A';
    m_bIncremental = 0;
    Log()->WriteLine(CLogger::WARNING, "no coordinate notation para detected!Set 'A' to it!");
    if (!IsFormatLetter(cn) && cn != 'D') ++q;
  }
  if (q >= t.size()) {
    Log()->WriteLine(CLogger::ERROR, "incomplete FS data at [NGDMXIYJ]!");
    return Fail();
  }
  size_t i = q;
  while (i < t.size() && t[i] != '*') {
    char letter = t[i];
    if (i + 1 >= t.size()) {
      Log()->WriteLine(CLogger::ERROR, "incomplete FS data at  [%c]!", letter);
      return Fail();
    }
    // Digit counts are taken as character codes less '0', unchecked.
    int digit = t[i + 1] - '0';
    switch (letter) {
      case 'N': m_nNDigits = digit; i += 2; break;
      case 'G': m_nGDigits = digit; i += 2; break;
      case 'D': m_nDDigits = digit; i += 2; break;
      case 'M': m_nMDigits = digit; i += 2; break;
      case 'X':
      case 'Y': {
        if (i + 2 >= t.size()) {
          Log()->WriteLine(CLogger::ERROR, letter == 'X' ? "incomplete FS data at X_DEC!" : "incomplete FS data at Y_DEC!");
          return Fail();
        }
        int dec = t[i + 2] - '0';
        if (letter == 'X') {
          m_nXInt = digit;
          m_nXDec = dec;
        } else {
          m_nYInt = digit;
          m_nYDec = dec;
        }
        i += 3;
        break;
      }
      default:
        Log()->WriteLine(CLogger::WARNING, "invalid format statement:[%c],just ignore it!", t[i + 1]);
        i += 2;
        break;
    }
  }
  if (i >= t.size()) {
    Log()->WriteLine(CLogger::WARNING, "Missing the datablock terminator '*' at [FS]");
    p = t.size();
    return Fail();
  }
  p = i + 1;
  return 1;
}

int CGerberFile::ParseMO(std::string_view t, size_t& p) {
  if (p + 3 >= t.size()) {
    Log()->WriteLine(CLogger::ERROR, "Incomplete MO data!");
    return Fail();
  }
  char a = t[p + 2];
  char b = t[p + 3];
  if (a == 'I' && b == 'N') {
    m_nUnit = 0;
  } else if (a == 'M' && b == 'M') {
    m_nUnit = 1;
  } else {
    m_nUnit = 0;
    Log()->WriteLine(CLogger::WARNING, "Illegal unit:%c%c,use inches replace it!", a, b);
  }
  const double ratio = SetUnit(m_nUnit);
  if (m_pState) ChangeUnitAt(*m_pState, ratio);
  p += 4;
  SkipToStar(t, p, "MO");
  return 1;
}

int CGerberFile::ParseOffsetOrScale(std::string_view t, size_t& p, bool scale) {
  if (p + 2 >= t.size()) {
    Log()->WriteLine(CLogger::ERROR, scale ? "incomplete SF data!" : "incomplete OF data!");
    return Fail();
  }
  size_t i = p + 2;
  while (i < t.size() && t[i] != '*') {
    char c = t[i];
    if (c == 'A' || c == 'B') {
      if (i + 1 >= t.size()) {
        if (scale) {
          Log()->WriteLine(CLogger::ERROR, c == 'A' ? "incomplete FS data at SF_A!" : "incomplete FS data at SF_B!");
        } else {
          Log()->WriteLine(CLogger::ERROR, c == 'A' ? "incomplete FS data at OF_A!" : "incomplete FS data at OF_B!");
        }
        return Fail();
      }
      double v = 0;
      size_t n = camfiles::ReadRealPrefix(t.substr(i + 1), v);
      if (scale) {
        (c == 'A' ? m_fScaleA : m_fScaleB) = v;
      } else {
        const double before = c == 'A' ? m_fOffsetA : m_fOffsetB;
        (c == 'A' ? m_fOffsetA : m_fOffsetB) = v;
        // The offset moves the whole image, also what was drawn before it (gerbv
        // reads it so): those contours and the current point move by the change.
        const double move = (v - before) * (c == 'A' ? m_fScaleA : m_fScaleB) * m_fUnitFactor;
        if (std::isfinite(move) && move != 0) MoveDrawnImage(c == 'A' ? move : 0, c == 'A' ? 0 : move);
      }
      i += 1 + n;
    } else {
      Log()->WriteLine(CLogger::WARNING, scale ? "Wrong character in SF:%c" : "Wrong character in offset:%c", c);
      ++i;
    }
  }
  p = i;
  SkipToStar(t, p, scale ? "SF" : "OF");
  return 1;
}

int CGerberFile::ParseSR(std::string_view t, size_t& p) {
  // A new step and repeat ends the block of the one before; %SR*% alone only ends it.
  FinishStepRepeat();
  size_t star = t.find('*', p + 2);
  const size_t end = star == std::string_view::npos ? t.size() : star;
  const std::string_view body = t.substr(std::min(p + 2, end), end - std::min(p + 2, end));
  const int nx = body.find('X') == std::string_view::npos ? 1 : camfiles::TruncToInt(ParameterValue(body, 'X'));
  const int ny = body.find('Y') == std::string_view::npos ? 1 : camfiles::TruncToInt(ParameterValue(body, 'Y'));
  // A bound keeps a broken count from filling the memory.
  constexpr int kMaxRepeat = 10000;
  if (nx < 1 || ny < 1 || static_cast<long long>(nx) * ny > kMaxRepeat || !std::isfinite(ParameterValue(body, 'I')) ||
      !std::isfinite(ParameterValue(body, 'J'))) {
    Log()->WriteLine(CLogger::WARNING, "Line %d: step and repeat %d x %d is not valid; read once.", m_nLine, nx, ny);
  } else if (nx > 1 || ny > 1) {
    m_stepRepeat.nX = nx;
    m_stepRepeat.nY = ny;
    // The steps are lengths of the image: scaled, and turned over by a mirror.
    m_stepRepeat.fI = ParameterValue(body, 'I') * m_fUnitFactor * m_fScaleA * (m_bMirrorA ? -1 : 1);
    m_stepRepeat.fJ = ParameterValue(body, 'J') * m_fUnitFactor * m_fScaleB * (m_bMirrorB ? -1 : 1);
    m_stepRepeat.start.clear();
    for (const Handle(DVLayer)& layer : m_pJob->GetCurrentImage()->m_seqLayers) {
      m_stepRepeat.start.emplace_back(layer.get(), layer->m_seqDrill.Length());
    }
    m_stepRepeat.bOpen = true;
  }
  p = end;
  SkipToStar(t, p, "SR");
  return 1;
}

int CGerberFile::ParseIR(std::string_view t, size_t& p) {
  size_t star = t.find('*', p + 2);
  const size_t end = star == std::string_view::npos ? t.size() : star;
  const std::string_view body = t.substr(std::min(p + 2, end), end - std::min(p + 2, end));
  const double degrees = camfiles::RealPrefix(body);
  // The image turns counter-clockwise about the origin by 0, 90, 180 or 270 degrees
  // (gerbv takes a whole turn more as well, a negative angle not: the angle's
  // remainder by 360 must be one of them); other angles are none of the format's.
  const double rest = std::fmod(degrees, 360.0);
  const double quarters = rest / 90;
  if (std::isfinite(rest) && rest > -1e-9 && std::fabs(quarters - std::round(quarters)) <= 1e-9) {
    m_mapImageTurns[m_pJob->GetCurrentImage().get()] = static_cast<int>(std::lround(quarters)) % 4;
  } else {
    Log()->WriteLine(CLogger::WARNING, "Line %d: image rotation %g is none of 0, 90, 180 and 270.", m_nLine, degrees);
    NoteConstruct("IR");
  }
  p = end;
  SkipToStar(t, p, "IR");
  return 1;
}

int CGerberFile::ParseMI(std::string_view t, size_t& p) {
  if (p + 5 >= t.size()) {
    Log()->WriteLine(CLogger::ERROR, "Incomplete MI data!");
    return Fail();
  }
  for (size_t k = p + 2; k < p + 6; k += 2) {
    char letter = t[k];
    char digit = t[k + 1];
    if (letter == 'A' || letter == 'a') {
      if (digit != '0') {
        m_bMirrorA = 1;
        Log()->WriteLine(CLogger::INFO, "Mirror Image:A1[Mirror Y]");
      }
    } else if (letter == 'B' || letter == 'b') {
      if (digit != '0') {
        m_bMirrorB = 1;
        Log()->WriteLine(CLogger::INFO, "Mirror Image:B1[Mirror X]");
      }
    } else {
      Log()->WriteLine(CLogger::ERROR, "Invalid MI data!");
      return Fail();
    }
  }
  size_t star = t.find('*', p + 6);
  p = star == std::string_view::npos ? t.size() : star + 1;
  return 1;
}

int CGerberFile::ParseIP(std::string_view t, size_t& p) {
  if (p + 2 >= t.size()) {
    Log()->WriteLine(CLogger::ERROR, "Incomplete IP data!");
    return Fail();
  }
  Handle(DVImage) image = m_pJob->GetCurrentImage();
  char c = t[p + 2];
  if (c == 'P') {
    image->m_nPolarity = 0;
  } else if (c == 'N') {
    // A negative image is dark over its area and every object clears it: resolved
    // when the file has been read, as objects of clear polarity are.
    image->m_nPolarity = 1;
    m_bClearPolarity = 1;
  } else {
    auto at = [&](size_t k) { return k < t.size() ? t[k] : ' '; };
    Log()->WriteLine(CLogger::WARNING, "Unknown image polarity:[%c%c%c],treated it as dark!", at(p + 2), at(p + 3),
                     at(p + 4));
    image->m_nPolarity = 0;
  }
  p += 3;
  SkipToStar(t, p, "IP");
  return 1;
}

int CGerberFile::ParseLP(std::string_view t, size_t& p) {
  if (p + 2 >= t.size()) {
    Log()->WriteLine(CLogger::ERROR, "Incomplete LP data!");
    return Fail();
  }
  const Handle(DVLayer)& layer = m_pJob->GetCurrentImage()->GetCurrentLayer();
  const int before = layer->m_nPolarity;
  char c = t[p + 2];
  if (c == 'D') {
    layer->m_nPolarity = 0;
  } else if (c == 'C') {
    layer->m_nPolarity = 1;
    m_bClearPolarity = 1;
  } else {
    Log()->WriteLine(CLogger::WARNING, "Unknown layer polarity:[%c],treated it as dark!", c);
    layer->m_nPolarity = 0;
  }
  // Objects of another polarity are other objects: a draw after this starts its own.
  if (layer->m_nPolarity != before) EndCurrentContour();
  // A layer name right after this gives the polarity to its new layer (LP before LN);
  // remembered so that this layer can keep the polarity its objects have.
  m_lastPolarity = {layer.get(), before, layer->m_seqDrill.Length()};
  p += 3;
  SkipToStar(t, p, "LP");
  return 1;
}

int CGerberFile::ParseName(std::string_view t, size_t& p, bool layer) {
  if (p + 2 >= t.size()) {
    Log()->WriteLine(CLogger::ERROR, layer ? "incomplete LN data!" : "incomplete IN data!");
    return Fail();
  }
  size_t star = t.find('*', p + 2);
  size_t end = star == std::string_view::npos ? t.size() : star;
  std::string name(t.substr(p + 2, std::min(end - (p + 2), kMaxNameLength)));
  if (layer) {
    if (m_pPrjSpec) m_pPrjSpec->SelectLayerByName(name);
    Handle(DVLayer) newLayer = new DVLayer();
    newLayer->m_strName = name;
    // The polarity goes on into the new layer: it is a state of the image, not of a
    // name. When it was set just before the name (%LPC*%%LNname*%, as BoardStation
    // writes), it belongs to the new layer only, and the layer before keeps its own.
    DVLayer& current = *m_pJob->GetCurrentImage()->GetCurrentLayer();
    newLayer->m_nPolarity = current.m_nPolarity;
    if (m_lastPolarity.layer == &current && m_lastPolarity.drills == current.m_seqDrill.Length()) {
      current.m_nPolarity = m_lastPolarity.before;
    }
    m_lastPolarity = {};
    EndCurrentContour();
    m_pJob->GetCurrentImage()->AppendLayer(newLayer);
  } else {
    Handle(DVImage) image = new DVImage();
    image->m_strName = name;
    // Apertures, macros and the image polarity belong to the file, not to an image
    // name: those set before the name serve the new image too (gerbv reads a file so).
    const DVImage& before = *m_pJob->GetCurrentImage();
    image->m_nPolarity = before.m_nPolarity;
    for (const auto& [macroName, macro] : before.m_mapMacros) {
      image->m_mapMacros.emplace(macroName, std::make_unique<S_AM_PARA>(*macro));
    }
    for (const auto& [number, record] : before.m_mapApertures) {
      auto copy = std::make_unique<S_APERTURE_PARA>(*record);
      if (copy->pAMPara) copy->pAMPara = image->m_mapMacros.at(copy->pAMPara->strName).get();
      image->m_mapApertures.emplace(number, std::move(copy));
    }
    m_pJob->AppendImage(image);
  }
  p = end;
  SkipToStar(t, p, layer ? "LN" : "IN");
  return 1;
}

int CGerberFile::ParseAD(std::string_view t, size_t& p) {
  if (p + 2 >= t.size()) {
    Log()->WriteLine(CLogger::ERROR, "incomplete AD data!");
    return Fail();
  }
  if (t[p + 2] != 'D') {
    Log()->WriteLine(CLogger::WARNING, "Found AD with no following D but [%c]", t[p + 2]);
    p += 2;
    SkipToStar(t, p, "AD");
    return 1;
  }
  if (p + 3 >= t.size()) {
    Log()->WriteLine(CLogger::ERROR, "No data following D in [AD],incomplete data!");
    return Fail();
  }
  auto record = std::make_unique<S_APERTURE_PARA>();
  size_t i = p + 3;
  i += camfiles::ReadIntPrefix(t.substr(i), record->nDCode);
  if (record->nDCode < 4) {
    Log()->WriteLine(CLogger::FATAL, "The  D code [%d] is between 1-%d!", record->nDCode, 3);
    return Fail();
  }
  if (record->nDCode < USER_APERTURE_DCODE_START) {
    Log()->WriteLine(CLogger::WARNING, "The D code [%d] less than %d!", record->nDCode, USER_APERTURE_DCODE_START);
  }
  size_t star = t.find('*', i);
  size_t end = star == std::string_view::npos ? t.size() : star;
  if (i >= end) {
    // Also an AD that ends right after its number: the later steps need a kind.
    Log()->WriteLine(CLogger::ERROR, "No Type for aperture,incomplete data!");
    return Fail();
  }
  std::string_view body = t.substr(i, end - i);
  size_t comma = body.find(',');
  std::string kind(body.substr(0, comma));
  Handle(DVImage) image = m_pJob->GetCurrentImage();
  if (kind.size() == 1) {
    switch (kind[0]) {
      case 'C': record->nType = ATYPE_CIRCLE; break;
      case 'R': record->nType = ATYPE_RECT; break;
      case 'O': record->nType = ATYPE_OBROUND; break;
      case 'P': record->nType = ATYPE_POLYGON; break;
      default:
        record->nType = ATYPE_UNKNOWN;
        Log()->WriteLine(CLogger::WARNING, "Not supported aperture type:%c", kind[0]);
        break;
    }
  } else if (kind.empty()) {
    Log()->WriteLine(CLogger::ERROR, "No Type for aperture,incomplete data!");
    return Fail();
  } else {
    auto macro = image->m_mapMacros.find(kind);
    if (macro == image->m_mapMacros.end()) {
      Log()->WriteLine(CLogger::ERROR, "Can't get the AM para at line [%d]!AM Name:[%s]", m_nLine, kind.c_str());
      return Fail();
    }
    record->nType = ATYPE_MACRO;
    record->pAMPara = macro->second.get();
  }
  if (comma != std::string_view::npos) {
    std::string_view rest = body.substr(comma + 1);
    size_t from = 0;
    while (true) {
      size_t x = rest.find('X', from);
      std::string_view piece = rest.substr(from, x == std::string_view::npos ? std::string_view::npos : x - from);
      if (static_cast<size_t>(record->seqModifiers.Length()) == kMaxApertureModifiers) {
        Log()->WriteLine(CLogger::ERROR, "maximum number of allowed parameters exceeded in aperture %d",
                         record->nDCode);
        return Fail();
      }
      record->seqModifiers.Append(camfiles::RealPrefix(piece) * StandardModifierFactor(*record, record->seqModifiers.Length() + 1));
      if (x == std::string_view::npos) break;
      from = x + 1;
    }
    // A hole is one diameter after the shape's own values; an old form gives its width
    // and height instead (a rectangular hole), which the flash takes as a round one.
    int holeAt = 0;
    switch (record->nType) {
      case ATYPE_CIRCLE: holeAt = 2; break;
      case ATYPE_RECT:
      case ATYPE_OBROUND: holeAt = 3; break;
      case ATYPE_POLYGON: holeAt = 4; break;
      default: break;
    }
    if (holeAt > 0 && record->seqModifiers.Length() > holeAt) {
      Log()->WriteLine(CLogger::WARNING,
                       "Line %d: aperture D%d has a hole that is not round (an old form); the hole is read as round.",
                       m_nLine, record->nDCode);
    }
  }

  S_APERTURE_PARA* bound = nullptr;
  bool merged = false;
  if (!m_bMergeApertures) {
    const int number = record->nDCode;
    bound = image->BindAperture(number, std::move(record));
  } else {
    const int equal = m_pMergeIndex->FindEqual(image->m_mapApertures, *record);
    if (equal) {
      if (equal != record->nDCode) m_mapDCode[record->nDCode] = equal;
      merged = true;
    }
    if (!merged) {
      int number = record->nDCode;
      if (image->m_mapApertures.count(number)) {
        int free = 0;
        for (int n = USER_APERTURE_DCODE_START; n <= 999; ++n) {
          if (!image->m_mapApertures.count(n)) {
            free = n;
            break;
          }
        }
        if (free) {
          m_mapDCode[record->nDCode] = free;
          record->nDCode = free;
          number = free;
        } else {
          Log()->WriteLine(CLogger::ERROR, "No new valid D code number found. Use the original one!");
        }
      }
      bound = image->BindAperture(number, std::move(record));
      m_pMergeIndex->Add(number, *bound);
    }
  }
  p = end;
  SkipToStar(t, p, "AD");
  if (bound) bound->BuildFlashOutline();
  return 1;
}

int CGerberFile::ParseAM(std::string_view t, size_t& p) {
  if (p + 2 >= t.size()) {
    Log()->WriteLine(CLogger::ERROR, "incomplete AM data!");
    return Fail();
  }
  size_t star = t.find('*', p + 2);
  size_t end = star == std::string_view::npos ? t.size() : star;
  m_strMacroName = std::string(t.substr(p + 2, end - (p + 2)));
  Handle(DVImage) image = m_pJob->GetCurrentImage();
  auto found = image->m_mapMacros.find(m_strMacroName);
  if (found != image->m_mapMacros.end()) {
    found->second->seqItems.clear();
    found->second->fUnitFactor = m_fUnitFactor;
    Log()->WriteLine(CLogger::INFO, "The AM%s definition occurred more than once,just the last one.",
                     m_strMacroName.c_str());
  } else {
    auto macro = std::make_unique<S_AM_PARA>();
    macro->strName = m_strMacroName;
    macro->fUnitFactor = m_fUnitFactor;
    image->m_mapMacros.emplace(m_strMacroName, std::move(macro));
  }
  m_bInMacro = 1;
  p = star == std::string_view::npos ? t.size() : star + 1;
  if (p < t.size()) return ParseMacroBlocks(t, p);
  return 1;
}

int CGerberFile::ParseMacroBlocks(std::string_view t, size_t& p) {
  Handle(DVImage) image = m_pJob->GetCurrentImage();
  auto found = image->m_mapMacros.find(m_strMacroName);
  if (found == image->m_mapMacros.end()) {
    Log()->WriteLine(CLogger::ERROR, "incomplete AM data!");
    return Fail();
  }
  S_AM_PARA& macro = *found->second;
  int blocks = 0;
  while (p < t.size()) {
    while (p < t.size() && IsBlank(t[p])) ++p;
    if (p >= t.size()) break;
    if (t[p] == '%') break;  // left for the text parser, which closes the parameter
    if (++blocks > kMaxMacroBlocks) {
      Log()->WriteLine(CLogger::ERROR, "maximum number of allowed AM parameters exceeded in AM %s",
                       m_strMacroName.c_str());
      return Fail();
    }
    size_t star = t.find('*', p);
    size_t end = star == std::string_view::npos ? t.size() : star;
    // Blanks and line ends inside a block carry nothing ("$4 = $2X0", "1, 1, $1, 0, 0").
    std::string block;
    for (char ch : t.substr(p, end - p)) {
      if (!IsBlank(ch)) block += ch;
    }
    p = star == std::string_view::npos ? t.size() : star + 1;
    if (block.empty() || block[0] == '0') continue;  // empty block or comment
    if (block[0] == '$') {
      S_AM_PARA_ITEM item;
      item.nPrimType = AMPRIMTYPE_VARIABLE;
      S_AM_MODIFER m;
      m.nKind = 1;
      m.strExpr = block;
      item.seqAMModifiers.push_back(std::move(m));
      macro.fUnitFactor = m_fUnitFactor;
      macro.seqItems.push_back(std::move(item));
      Log()->WriteLine(CLogger::INFO, "AM variable modifiers(AM '$=...' expression) found.");
      continue;
    }
    std::vector<std::string> tokens;
    size_t from = 0;
    while (true) {
      size_t comma = block.find(',', from);
      tokens.push_back(block.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    const int count = static_cast<int>(tokens.size()) - 1;
    S_AM_PARA_ITEM item;
    item.nPrimType = camfiles::TruncToInt(camfiles::RealPrefix(tokens[0]));
    for (int k = 1; k <= count; ++k) {
      const std::string& token = tokens[static_cast<size_t>(k)];
      S_AM_MODIFER m;
      if (IsMacroExpressionToken(token)) {
        m.nKind = 1;
        m.strExpr = token;
        macro.fUnitFactor = m_fUnitFactor;
        Log()->WriteLine(CLogger::INFO, "AM variable modifiers(AM expression) found.");
      } else {
        m.fValue = camfiles::RealPrefix(token);
        bool countOk = false;
        bool length = CheckMacroModifier(item.nPrimType, k, count, countOk);
        if (!countOk) {
          Log()->WriteLine(CLogger::ERROR, "AM modifers number is not enough!nPrim=[%d]", item.nPrimType);
          return Fail();
        }
        if (length) m.fValue *= m_fUnitFactor;
      }
      item.seqAMModifiers.push_back(std::move(m));
    }
    macro.seqItems.push_back(std::move(item));
  }
  if (p == 0 || t[p - 1] != '*') {
    Log()->WriteLine(CLogger::WARNING, "Missing the datablock terminator '*' at [AM]");
  }
  return 1;
}
