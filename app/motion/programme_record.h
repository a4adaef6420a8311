#pragma once
// The scan boards' programme records (".lds"): each is written beside its name and put
// in place when it is closed, so a record that could not be written leaves the previous
// file of that name whole and no half record takes its name.

#include <memory>
#include <string>

#include "platform/core/file_replace.h"

/// A new record for path; nullptr (logged) when it cannot be made.
std::unique_ptr<platform::FileReplacement> OpenProgramRecord(const std::string& path);
/// Appends one line (CR LF ended); nothing without a record.
void WriteProgramRecord(platform::FileReplacement* record, const std::string& text);
/// Puts the record in place of the file of its name; a failure is logged. Nothing
/// without a record.
void CloseProgramRecord(std::unique_ptr<platform::FileReplacement>& record);
