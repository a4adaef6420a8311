#pragma once
// Test helper (header only, so it stays out of the library): reads the byte
// fixtures of entity records in testdata/entities. A fixture lists the record
// field by field, one typed value a line, so that each file reads like the record
// table it was written from:
//
//   # comment
//   version 53          file version of the record (default 157)
//   header 0x0 2.5      common entity header with these flags (and elevation,
//                       written only from version 54 on)
//   d 1.5   f 1.5       double / float
//   i8 1  i16 3  i32 5  i64 7
//   s text              uint16 count and UTF-16 units (the rest of the line)

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/database/db_constants.h"
#include "shared/util/qv_str.h"

struct RecordFixture {
  int version = gx::kFileVersion;
  std::vector<std::uint8_t> bytes;
  bool ok = false;
  std::string error;
};

namespace record_fixture_detail {
template <class T>
void Put(std::vector<std::uint8_t>& out, T v) {
  std::uint8_t b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));  // the test hosts are little-endian like the file
  out.insert(out.end(), b, b + sizeof(T));
}

// An object id: 8 bytes, 4 in files before version 40.
inline void PutId(std::vector<std::uint8_t>& out, int version, std::int64_t id) {
  if (version < 40) {
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(id));
  } else {
    Put<std::int64_t>(out, id);
  }
}

// The common header as the database reads it for a version (no XData).
inline void PutHeader(std::vector<std::uint8_t>& out, int version, std::uint32_t flags, double z) {
  PutId(out, version, 1);  // id
  PutId(out, version, 0);  // layer
  PutId(out, version, 0);  // linetype
  Put<std::int32_t>(out, gx::kColorByLayer);
  Put<float>(out, 1.0f);
  Put<std::uint32_t>(out, flags);
  Put<std::int16_t>(out, -1);
  if (version >= gx::kVersionElevation) Put<double>(out, z);
  Put<std::int32_t>(out, gx::kColorByBlock);
  Put<std::uint8_t>(out, 255);
  PutId(out, version, 0);  // filling
  Put<std::int32_t>(out, 0);  // user key
  for (int i = 0; i < 4; ++i) Put<double>(out, 0.0);
}
}  // namespace record_fixture_detail

/// Reads testdata/entities/<name>.
inline RecordFixture LoadRecordFixture(const std::string& name) {
  using namespace record_fixture_detail;
  RecordFixture f;
  std::ifstream in(std::string(CV_TESTDATA) + "/entities/" + name);
  if (!in) {
    f.error = "cannot open " + name;
    return f;
  }
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string op;
    ls >> op;
    if (op == "version") {
      ls >> f.version;
    } else if (op == "header") {
      std::string flagText;
      double z = 0.0;
      ls >> flagText;
      if (!(ls >> z)) {
        z = 0.0;  // the elevation is optional
        ls.clear();
      }
      PutHeader(f.bytes, f.version, static_cast<std::uint32_t>(std::stoul(flagText, nullptr, 0)), z);
    } else if (op == "d") {
      double v = 0;
      ls >> v;
      Put(f.bytes, v);
    } else if (op == "f") {
      float v = 0;
      ls >> v;
      Put(f.bytes, v);
    } else if (op == "i8") {
      int v = 0;
      ls >> v;
      Put(f.bytes, static_cast<std::int8_t>(v));
    } else if (op == "i16") {
      int v = 0;
      ls >> v;
      Put(f.bytes, static_cast<std::int16_t>(v));
    } else if (op == "i32") {
      long v = 0;
      ls >> v;
      Put(f.bytes, static_cast<std::int32_t>(v));
    } else if (op == "i64") {
      long long v = 0;
      ls >> v;
      Put(f.bytes, static_cast<std::int64_t>(v));
    } else if (op == "s") {
      const std::string text = line.size() > 2 ? line.substr(2) : std::string();
      const std::u16string u = CQvStr::FromUtf8(text);
      Put(f.bytes, static_cast<std::uint16_t>(u.size()));
      for (char16_t c : u) Put(f.bytes, static_cast<std::uint16_t>(c));
    } else {
      f.error = name + ":" + std::to_string(lineNo) + ": unknown field '" + op + "'";
      return f;
    }
    if (ls.fail()) {
      f.error = name + ":" + std::to_string(lineNo) + ": bad value";
      return f;
    }
  }
  f.ok = true;
  return f;
}
