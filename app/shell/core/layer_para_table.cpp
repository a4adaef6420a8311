/*
 * Turns a CLayerParaTable into INI text and back through one list of field descriptions, each
 * tying a section, key, format and default to a pointer to the member it fills. Loading builds
 * that list over the table, looks up each key in the parsed file and stores the parsed text
 * through the pointer; saving walks a list of the same fields, formats them and replaces the file.
 * A single-layer file goes the same way with the list of one record. The calls that take a path
 * put it in m_strFilePath while they run, so one table must not be used from two threads at once.
 */
#include "app/shell/core/layer_para_table.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/shell/core/logger.h"
#include "app/shell/core/program_paths.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"

namespace {

// The reader's value buffer: longer values are cut to 49 bytes, as they always were.
constexpr size_t kLayerParaValueBuffer = 50;

// One key of the file: where it lives, how it is written, its reading default and
// the member it fills.
struct LayerParaField {
  std::string section;
  std::string key;
  // Used for double targets only; the formatter has fixed forms for the two integer widths and
  // writes strings as they are.
  const char* format;
  // Goes through the same parsing as text from the file. It must not be empty, since empty text
  // ends the reading.
  const char* def;
  // Points into the table or record the list was built from, so the list must not outlive it. The
  // pointer's type also chooses how the value is parsed and written.
  std::variant<double*, int32_t*, int16_t*, std::string*> target;
};
using LayerParaFields = std::vector<LayerParaField>;

// The 32 keys of one layer record, in file order (which is not the record's order).
void AddLayerFields(LayerParaFields& out, const std::string& section, TLayerCutPara& r) {
  // The member comes in by reference, so &m is the address of the record's own field and stays
  // valid after the lambda returns.
  auto real = [&](const char* key, double& m, const char* format, const char* def) {
    out.push_back({section, key, format, def, &m});
  };
  auto integer = [&](const char* key, int32_t& m, const char* def) { out.push_back({section, key, "%d", def, &m}); };
  // The order of these calls is the order of the lines in the file, and it also decides what a
  // stopped read keeps: an empty "Freq" leaves Power new and everything from Freq on old.
  real("Power", r.Power, "%.2f", "0");
  integer("Freq", r.Freq, "0");
  real("Power2", r.Power2, "%.2f", "0");
  integer("Freq2", r.Freq2, "0");
  integer("MarkSpeed", r.MarkSpeed, "0");
  integer("MarkDelay", r.MarkDelay, "0");
  real("HeadHeight", r.HeadHeight, "%f", "0");
  integer("RepeatCnt", r.RepeatCnt, "0");
  integer("TurnCnt", r.TurnCnt, "0");
  real("JumpSpeed", r.JumpSpeed, "%f", "0");
  integer("JumpDelay", r.JumpDelay, "0");
  integer("PolygonDelay", r.PolygonDelay, "0");
  integer("LaserOnDelay", r.LaserOnDelay, "0");
  integer("LaserOffDelay", r.LaserOffDelay, "0");
  real("DutyCycle", r.DutyCycle, "%.4f", "0");
  integer("TurnPathOpt", r.TurnPathOpt, "0");
  integer("LayerDelay", r.LayerDelay, "0");
  integer("EnablePlatformMove", r.EnablePlatformMove, "0");
  integer("CountForPlatformMove", r.CountForPlatformMove, "1");
  real("PatformMoveZDist", r.PatformMoveZDist, "%.4f", "0");
  integer("NoCutTheLayerDirll", r.NoCutTheLayerDirll, "0");
  integer("BackLineLength", r.BackLineLength, "0");
  integer("StartLineLength", r.StartLineLength, "0");
  integer("UseLengthCompenstate", r.UseLengthCompenstate, "0");
  // Added directly because this member is 16 bits wide and the integer helper takes 32-bit
  // members. It is written in unsigned form, whatever the format given here.
  out.push_back({section, "EdgeLevel", "%d", "10", &r.EdgeLevel});
  integer("UseVarPolyDelay", r.UseVarPolyDelay, "0");
  real("AnalogVolt", r.AnalogVolt, "%.4f", "0");
  integer("BlockDrillLessAddTurn", r.BlockDrillLessAddTurn, "0");
  integer("AddTurnCount", r.AddTurnCount, "0");
  real("SpwmFsInitPluseWide", r.SpwmFsInitPluseWide, "%.2f", "50");
  real("SpwmFsPluseWideStep", r.SpwmFsPluseWideStep, "%.2f", "1");
  integer("ColdCut", r.ColdCut, "0");
}

// Section numbers are one above the record index: record 0 is "CutParaLayer1" and record 12 is
// "CutParaLayer13".
std::string LayerSectionName(int record) { return platform::FormatC("CutParaLayer%d", record + 1); }

// Everything of the whole file, in file order or (for the block offsets, which are
// read index by index across both sections) in reading order.
LayerParaFields TableFields(CLayerParaTable& t, bool readingOrder) {
  LayerParaFields out;
  // The layer records come first in both orders, so a stop inside them leaves all the job-level
  // values below untouched.
  for (int i = 0; i < CLayerParaTable::kRecords; ++i)
    AddLayerFields(out, LayerSectionName(i), t.m_layers[static_cast<size_t>(i)]);

  auto real = [&](const char* section, std::string key, double& m, const char* format) {
    // The key is taken by value and moved because some callers build it with a number in it. All
    // real values outside the layer records default to 0.
    out.push_back({section, std::move(key), format, "0", &m});
  };
  auto integer = [&](const char* section, const char* key, int32_t& m, const char* def) {
    out.push_back({section, key, "%d", def, &m});
  };
  real("ARRAYPARA", "ArrayOffsetX", t.ArrayOffsetX, "%.4f");
  real("ARRAYPARA", "ArrayOffsetY", t.ArrayOffsetY, "%.4f");
  integer("ARRAYPARA", "UseOffset", t.UseOffset, "0");
  real("ARRAYPARA", "BoardWidth", t.BoardWidth, "%.4f");
  integer("ARRAYPARA", "NumberX", t.NumberX, "1");
  integer("ARRAYPARA", "NumberY", t.NumberY, "1");
  real("ARRAYPARA", "Platform1LoadPosAbsX", t.Platform1LoadPosAbsX, "%.4f");
  real("ARRAYPARA", "Platform1LoadPosAbsY", t.Platform1LoadPosAbsY, "%.4f");
  real("ARRAYPARA", "Platform1UnloadPosAbsX", t.Platform1UnloadPosAbsX, "%.4f");
  real("ARRAYPARA", "Platform1UnloadPosAbsY", t.Platform1UnloadPosAbsY, "%.4f");
  real("ARRAYPARA", "Platform1LocNearPosAbsX", t.Platform1LocNearPosAbsX, "%.4f");
  real("ARRAYPARA", "Platform1LocNearPosAbsY", t.Platform1LocNearPosAbsY, "%.4f");
  real("ARRAYPARA", "Platform2LoadPosAbsX", t.Platform2LoadPosAbsX, "%.4f");
  real("ARRAYPARA", "Platform2LoadPosAbsY", t.Platform2LoadPosAbsY, "%.4f");
  real("ARRAYPARA", "Platform2UnloadPosAbsX", t.Platform2UnloadPosAbsX, "%.4f");
  real("ARRAYPARA", "Platform2UnloadPosAbsY", t.Platform2UnloadPosAbsY, "%.4f");
  real("ARRAYPARA", "Platform2LocNearPosAbsX", t.Platform2LocNearPosAbsX, "%.4f");
  real("ARRAYPARA", "Platform2LocNearPosAbsY", t.Platform2LocNearPosAbsY, "%.4f");

  real("MEASUREHEIGHT", "SenorBaseHight", t.SenorBaseHight, "%.4f");
  real("MEASUREHEIGHT", "SenorBaseHight2", t.SenorBaseHight2, "%.4f");
  integer("MEASUREHEIGHT", "UseSensorOffset", t.UseSensorOffset, "0");
  // Keys count platforms and points from 1 and the arrays from 0: p = 1, i = 3 is
  // "DisplacementSensorPlatform2DetectorX4" and fills m_detectorX[1][3].
  for (int p = 0; p < 2; ++p) {
    for (int i = 0; i < 4; ++i) {
      real("MEASUREHEIGHT", platform::FormatC("DisplacementSensorPlatform%dDetectorX%d", p + 1, i + 1),
           t.m_detectorX[size_t(p)][size_t(i)], "%.4f");
      real("MEASUREHEIGHT", platform::FormatC("DisplacementSensorPlatform%dDetectorY%d", p + 1, i + 1),
           t.m_detectorY[size_t(p)][size_t(i)], "%.4f");
    }
  }
  real("MEASUREHEIGHT", "SenorHight", t.SenorHight, "%.4f");
  integer("MEASUREHEIGHT", "SenorHightCheckPosType", t.SenorHightCheckPosType, "0");

  // In the second set the index is followed by the digit 2: index 1 is "X12".
  auto first = [&](int i) {
    // Unlike the sensor keys, the index is written unshifted, from "ArrayBlockOffsetX0" to
    // "ArrayBlockOffsetX11".
    real("ARRAYOFFSET", platform::FormatC("ArrayBlockOffsetX%d", i), t.m_blockOffsetX[size_t(i)], "%.3f");
    real("ARRAYOFFSET", platform::FormatC("ArrayBlockOffsetY%d", i), t.m_blockOffsetY[size_t(i)], "%.3f");
  };
  auto second = [&](int i) {
    // The format is %d followed by a literal 2, so index 11 gives "ArrayBlockOffsetX112".
    real("ARRAYOFFSET2", platform::FormatC("ArrayBlockOffsetX%d2", i), t.m_blockOffsetX2[size_t(i)], "%.3f");
    real("ARRAYOFFSET2", platform::FormatC("ArrayBlockOffsetY%d2", i), t.m_blockOffsetY2[size_t(i)], "%.3f");
  };
  // The order matters to a read only when an empty value stops it: with "ArrayBlockOffsetX1"
  // empty, both sets are new at index 0 and old from index 1 on. A save needs each section in one
  // run, because the formatter starts a new header at every change of section and alternating sets
  // would repeat the two headers twelve times.
  if (readingOrder) {
    for (int i = 0; i < CLayerParaTable::kStoredBlockOffsets; ++i) {
      first(i);
      second(i);
    }
  } else {
    for (int i = 0; i < CLayerParaTable::kStoredBlockOffsets; ++i) first(i);
    for (int i = 0; i < CLayerParaTable::kStoredBlockOffsets; ++i) second(i);
  }
  // Last in both orders, so the set name changes only when every value before it was read.
  out.push_back({"CURCUTPARA", "CurGlobalLayerParaName", "%s", CLayerParaTable::kDefaultSetName,
                 &t.m_strCurGlobalLayerParaName});
  return out;
}

std::string FormatLayerParaValue(const LayerParaField& f) {
  struct Visitor {
    const char* format;
    // Saving rounds to the digits of the format: 42.126 under "%.2f" is written as 42.13, and that
    // is what a later load gives.
    std::string operator()(double* v) const { return platform::FormatC(format, *v); }
    std::string operator()(int32_t* v) const { return platform::FormatC("%d", *v); }
    // Written as the unsigned 16-bit value: -1 is stored as 65535 and reads back as -1.
    std::string operator()(int16_t* v) const { return platform::FormatC("%u", unsigned(uint16_t(*v))); }
    std::string operator()(std::string* v) const { return *v; }
  };
  return std::visit(Visitor{f.format}, f.target);
}

void StoreLayerParaValue(const LayerParaField& f, const std::string& text) {
  struct Visitor {
    const std::string& text;
    // The leading number counts and the rest is ignored: "12.5kW" gives 12.5, and "abc" gives 0.
    void operator()(double* v) const { *v = platform::ParseRealPrefix(text); }
    void operator()(int32_t* v) const { *v = platform::ParseIntPrefix(text); }
    // Parsed wide and cut to the low 16 bits, so 70000 becomes 70000 - 65536 = 4464 and 65535
    // becomes -1, the counterpart of the unsigned form used for writing.
    void operator()(int16_t* v) const {
      *v = static_cast<int16_t>(static_cast<uint16_t>(platform::ParseInt64Prefix(text) & 0xFFFF));
    }
    void operator()(std::string* v) const { *v = text; }
  };
  std::visit(Visitor{text}, f.target);
}

// Reads the fields in order; a key present with an empty value stops the reading.
int ReadLayerParaFields(const std::string& path, const LayerParaFields& fields) {
  platform::profile::IniDocument doc;
  // A failed load does not end the function: the loop runs on the empty document, every key takes
  // its default, and the result is 1. Only the log tells this from a file that was read.
  if (!doc.LoadFile(platform::MapPath(path))) {
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Cannot read layer parameter file %s; defaults used",
                                      path.c_str());
  }
  for (const LayerParaField& f : fields) {
    const std::string text = doc.GetString(f.section, f.key, f.def, kLayerParaValueBuffer);
    // Checked before storing, so this field keeps its old value. Fields already stored are not
    // rolled back.
    if (text.empty()) return 0;
    StoreLayerParaValue(f, text);
  }
  return 1;
}

std::string FormatLayerParaFields(const LayerParaFields& fields) {
  std::string out;
  const std::string* section = nullptr;
  for (const LayerParaField& f : fields) {
    // Sections are compared by text because each field holds its own copy of the name. The pointer
    // stays valid since the list is not changed during the loop.
    if (!section || *section != f.section) {
      out += "[" + f.section + "]\n";
      section = &f.section;
    }
    out += f.key + "=" + FormatLayerParaValue(f) + "\n";
  }
  return out;
}

int WriteLayerParaText(const std::string& path, const std::string& text) {
  // The path is mapped and the text converted from UTF-8 to GBK only here, so callers pass the
  // path as stored and the text as formatted.
  return ReplaceFileBytes(platform::MapPath(path), platform::Utf8ToGbkLossy(text)) ? 1 : 0;
}

// Must come before any indexing of m_layers: cast to size_t, an index of -1 would become a huge
// one.
bool ValidRecord(int index) { return index >= 0 && index < CLayerParaTable::kRecords; }

}  // namespace

CLayerParaTable::CLayerParaTable(std::string programDir) : m_strExeDir(std::move(programDir)) {
  // Reads the member, not the parameter, which was moved from in the initializer list.
  m_strFilePath = (std::filesystem::path(m_strExeDir) / "LayerPara.ini").string();
}

// Asks for the reading order; FormatFile passes false for the file order.
int CLayerParaTable::Load() { return ReadLayerParaFields(m_strFilePath, TableFields(*this, true)); }

std::string CLayerParaTable::FormatFile() const {
  // The field table points at members to read into; formatting only reads them.
  return FormatLayerParaFields(TableFields(const_cast<CLayerParaTable&>(*this), false));
}

int CLayerParaTable::Save() { return WriteLayerParaText(m_strFilePath, FormatFile()); }

int CLayerParaTable::LoadFile(const std::string& path) {
  // The exchange puts the new path in and hands back the old one, so Load and Save need no path
  // parameter of their own.
  std::string previous = std::exchange(m_strFilePath, path);
  const int read = Load();
  m_strFilePath = std::move(previous);
  return read;
}

int CLayerParaTable::SaveFile(const std::string& path) {
  std::string previous = std::exchange(m_strFilePath, path);
  const int written = Save();
  // Save itself logs nothing and reports by its result, so the message is written here, with the
  // path of this call.
  if (!written) CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Cannot write layer parameter file %s", path.c_str());
  m_strFilePath = std::move(previous);
  return written;
}

std::string CLayerParaTable::FormatLayerFile(int index) const {
  if (!ValidRecord(index)) return {};
  LayerParaFields fields;
  // The section carries no number, so a file saved from one record can be loaded into another.
  AddLayerFields(fields, "CutParaLayer", const_cast<TLayerCutPara&>(m_layers[size_t(index)]));
  return FormatLayerParaFields(fields);
}

int CLayerParaTable::LoadLayer(int index) {
  // The same 0 as for a read stopped by an empty value; a caller cannot tell the two apart by the
  // result.
  if (!ValidRecord(index)) return 0;
  LayerParaFields fields;
  AddLayerFields(fields, "CutParaLayer", m_layers[size_t(index)]);
  return ReadLayerParaFields(m_strFilePath, fields);
}

int CLayerParaTable::SaveLayer(int index) {
  if (!ValidRecord(index)) return 0;
  // The text is this one section, and it replaces the whole content of the file at the file path.
  // Pointed at a full table file, this would leave only the single record there.
  return WriteLayerParaText(m_strFilePath, FormatLayerFile(index));
}

int CLayerParaTable::LoadLayerFile(const std::string& path, int index) {
  std::string previous = std::exchange(m_strFilePath, path);
  const int read = LoadLayer(index);
  // Put back whatever the result was, so a failed read does not leave the table on the other file.
  m_strFilePath = std::move(previous);
  return read;
}

int CLayerParaTable::SaveLayerFile(const std::string& path, int index) {
  std::string previous = std::exchange(m_strFilePath, path);
  const int written = SaveLayer(index);
  if (!written) CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Cannot write layer parameter file %s", path.c_str());
  m_strFilePath = std::move(previous);
  return written;
}
