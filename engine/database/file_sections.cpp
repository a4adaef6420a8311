/*
 * Holds the process-wide list of record kinds for a drawing file's optional tail, looked up by
 * tag.
 */
#include "engine/database/file_sections.h"

#include <algorithm>

namespace {
std::vector<std::unique_ptr<GxFileSection>>& SectionList() {
  static std::vector<std::unique_ptr<GxFileSection>> sections;
  return sections;
}
}  // namespace

void RegisterFileSection(std::unique_ptr<GxFileSection> section) {
  if (!section) return;
  auto& list = SectionList();
  const GxFileSection::Tag tag = section->FileTag();
  auto same = std::find_if(list.begin(), list.end(), [&](const auto& s) { return s->FileTag() == tag; });
  // Replacing in place keeps the kind's position, and so the write order, but destroys the earlier
  // object, so pointers FindFileSection returned for it dangle.
  if (same != list.end()) *same = std::move(section);
  else list.push_back(std::move(section));
}

const std::vector<std::unique_ptr<GxFileSection>>& FileSections() { return SectionList(); }

const GxFileSection* FindFileSection(const GxFileSection::Tag& tag) {
  for (const auto& s : SectionList())
    if (s->FileTag() == tag) return s.get();
  return nullptr;
}
