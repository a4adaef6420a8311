#pragma once
// The panel's small file services: names of files below the program folder, the
// clean-up of old crash dumps and old scan-board programme logs at start-up.

#include <filesystem>
#include <string>
#include <vector>

/// Appends the base names (cut before the first '.') of the files below the program
/// folder that match the pattern ("VisionData/*.ini"); "默认" comes first for exactly
/// that pattern. programDir empty: the program directory.
void ListExeDirFiles(std::vector<std::string>& names, const std::string& pattern,
                     const std::filesystem::path& programDir = {});

/// True when the template name is one of the mark templates (case-insensitive).
bool TemplateExists(const std::string& name, const std::filesystem::path& programDir = {});

/// The three-letter English weekday two days before the given weekday (0 Sunday).
const char* DumpWeekdayTwoDaysBack(int dayOfWeek);
/// A programme log named by its date is old: today's yyyymmdd minus the number its first
/// eight characters read as is greater than 7 (numbers, not days).
bool IsOldProgramLog(const std::string& listedName, int todayYmd);

/// Deletes the crash dumps of two days ago (by weekday in the name); answers how many.
int DeleteOldDumps(const std::filesystem::path& programDir = {});
/// Deletes the programme logs more than 7 "date numbers" old; answers how many.
int DeleteOldProgramLogs(const std::filesystem::path& programDir = {});
// The outside PLC programs are ended by the panel through COutsidePrograms: only the
// ones it started, never a process found by its name.
