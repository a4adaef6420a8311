// Whole DXF files through the reader's file entry (the bytes sit in a memory file, so
// no disk is touched), then every record is walked and copied as the converter will.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "plugins/dxf/reader/dxf_doc.h"

namespace {

// Each input replaces the contents of one reused memory file, which is then read by path into a
// document that is walked only if the read succeeded. The walk follows the block chain and each
// block's entity list. The kind tag alone picks the derived type for the unchecked cast, so tag
// and object must agree.
void Walk(const CDxfDoc& doc) {
  for (const CDxfBlock* b = doc.FirstBlock(); b != nullptr; b = b->NextBlock()) {
    for (CQvObject* p : b->entities) {
      const auto* e = static_cast<const CDxfEntity*>(p);
      switch (e->entKind) {
        case kDxfLwPolyline: {
          const CDxfEntLWPolyline copy(*static_cast<const CDxfEntLWPolyline*>(e));
          double cx = 0, cy = 0, r = 1;
          copy.IsCircle(cx, cy, r);
          break;
        }
        // The unnamed copy dies at the end of its statement, so copy constructor and destructor
        // both run.
        case kDxfPolyline: CDxfEntPolyline(*static_cast<const CDxfEntPolyline*>(e)); break;
        case kDxfHatch: CDxfEntHatch(*static_cast<const CDxfEntHatch*>(e)); break;
        case kDxfSpline: CDxfEntSpline(*static_cast<const CDxfEntSpline*>(e)); break;
        case kDxfWipeout: CDxfEntWipeout(*static_cast<const CDxfEntWipeout*>(e)); break;
        case kDxfInsert: CDxfEntInsert(*static_cast<const CDxfEntInsert*>(e)); break;
        case kDxfMText: CDxfEntMText(*static_cast<const CDxfEntMText*>(e)); break;
        case kDxfEllipse: {
          const auto* el = static_cast<const CDxfEntEllipse*>(e);
          // A ratio of 0 has no reciprocal; 0.5 passes 2.
          if (el->ratio != 0) EllipseParamToAngle(el->startParam, 1 / el->ratio);
          break;
        }
        default: break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("dxf_reader_fuzz", 0);
  static const std::u16string path = [] {
    const std::string p = "/proc/self/fd/" + std::to_string(fd);
    return std::u16string(p.begin(), p.end());
  }();
  // Emptying first drops the previous input's tail: 40 bytes written over 100 would otherwise
  // leave 60 old ones.
  if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
  // A short write skips the input, so the reader never gets part of it.
  if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  DxfReadResult result = ReadDxfFile(path);
  if (result) Walk(*result.doc);
  return 0;
}
