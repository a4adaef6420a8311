#pragma once
// Conversions between the exports' arguments and engine objects that many export
// files need. They live here once, not as a file-local copy in each file, because
// the files of this folder are compiled together in batches.

#include <string_view>

#include "engine/api/handle_check.h"
#include "shared/util/qv_object.h"

namespace gx {

/// A host's text argument; a null pointer is the empty text.
inline std::u16string_view View(const char16_t* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

/// The handle a host receives for an engine object (null for none).
inline void* Handle(CQvObject* object) { return HandleOf(object); }

/// A block handle checked the way the block exports check it: the error code is set.
inline GxDbBlock* CheckBlock(void* handle) { return CheckBlock(handle, Report::kYes); }
GxDbBlock* CheckBlock(const GxDbBlock* object) = delete;

}  // namespace gx
