#pragma once
// Small DXF files for the reader's tests: written from group-code and value pairs to a
// temporary file, read back through the reader's file entry.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "plugins/dxf/reader/dxf_doc.h"
#include "shared/util/qv_str.h"

namespace dxftest {

struct Pair {
  int code;
  std::string value;
};
using Pairs = std::vector<Pair>;

/// The pairs as DXF text lines.
inline std::string Text(const Pairs& pairs) {
  std::string out;
  for (const Pair& p : pairs) out += std::to_string(p.code) + "\n" + p.value + "\n";
  return out;
}

/// A section with its name, the given pairs and ENDSEC.
inline Pairs Section(const std::string& name, const Pairs& body) {
  Pairs out{{0, "SECTION"}, {2, name}};
  out.insert(out.end(), body.begin(), body.end());
  out.push_back({0, "ENDSEC"});
  return out;
}

inline Pairs Join(std::initializer_list<Pairs> parts) {
  Pairs out;
  for (const Pairs& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

/// Whole file: the sections followed by EOF.
inline std::string File(std::initializer_list<Pairs> sections) {
  Pairs all = Join(sections);
  all.push_back({0, "EOF"});
  return Text(all);
}

/// A temporary file holding the given bytes, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes, const std::string& suffix = ".dxf") {
    static int counter = 0;
    m_path = (std::filesystem::temp_directory_path() /
              ("dxf_reader_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + suffix))
                 .string();
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(m_path.c_str(), "wb"), &std::fclose);
    if (f && !bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f.get());
  }
  ~TempFile() { std::remove(m_path.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& Path() const { return m_path; }
  std::u16string Path16() const { return CQvStr::FromUtf8(m_path); }

 private:
  std::string m_path;
};

/// Reads the bytes as a DXF file; the document, or null with the error in `error`.
inline std::unique_ptr<CDxfDoc> Read(const std::string& bytes, std::string* error = nullptr,
                                     const DxfReadOptions& options = {}) {
  TempFile file(bytes);
  DxfReadResult result = ReadDxfFile(file.Path16(), options);
  if (error) *error = result.error;
  return std::move(result.doc);
}

/// The entities of a block, in order.
inline std::vector<CDxfEntity*> Entities(const CDxfBlock* block) {
  std::vector<CDxfEntity*> out;
  if (block)
    for (CQvObject* p : block->entities) out.push_back(static_cast<CDxfEntity*>(p));
  return out;
}

/// The model-space entities of a document.
inline std::vector<CDxfEntity*> Model(const CDxfDoc& doc) { return Entities(doc.modelSpace); }

/// Reads a file of one ENTITIES section holding the given pairs; fails the test when the
/// read fails.
inline std::unique_ptr<CDxfDoc> ReadEntities(const Pairs& body) {
  std::string error;
  auto doc = Read(File({Section("ENTITIES", body)}), &error);
  EXPECT_TRUE(doc) << error;
  return doc;
}

template <class T>
std::vector<T*> ListOf(const CQvList& list) {
  std::vector<T*> out;
  for (CQvObject* p : list) out.push_back(static_cast<T*>(p));
  return out;
}

}  // namespace dxftest
