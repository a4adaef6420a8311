#pragma once
// The program's settings archive: the four parameter files, the layer parameter folder
// and the production database in one archive written and read by 7za. The archive
// keeps the ".rar" name the operators know; its format is 7za's ZIP. An archive that
// really is RAR (made by Rar.exe on an older station) is listed with lsar and unpacked
// with unar.
//
// An import lists the archive before it extracts anything and refuses any entry that is
// absolute, climbs out with "..", or lies outside the expected top-level names; the
// program's files are replaced through temporary files only after the check passed.

#include <filesystem>
#include <string>
#include <vector>

/// Runs a program with an argument vector (no shell) in the working folder (empty: the
/// current one) and waits for it. Its exit status; -1 when it could not be started or
/// did not end normally. Standard output goes to output when given.
int RunArchiver(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                std::string* output = nullptr);

class CSettingsArchive {
 public:
  enum class EImport { Done, Wrong, Failed };

  /// programDir: the folder that holds the settings and "data". archiver: the 7za program.
  explicit CSettingsArchive(std::filesystem::path programDir, std::string archiver = "7za");

  /// The global layer parameter file: archived when the program has it, optional on import.
  static constexpr const char* kGlobalLayerFile = "LayerPara.ini";
  /// Where an export carries it: below the layer folder, out of the top level.
  static constexpr const char* kCarriedGlobalLayerFile = "LayerPara/.program/LayerPara.ini";
  /// The top-level names an archive holds, in the order they are written.
  static const std::vector<std::string>& TopLevelNames();

  /// Writes the archive (replacing it), with LayerPara.ini as well (inside the layer
  /// folder) when the program has it. Every file is copied to a temporary folder first,
  /// so the live database is never touched, even when the archive goes into the
  /// program's folder. A missing "LayerPara" folder is written empty. False when a settings file is missing or the archiver fails.
  bool Export(const std::filesystem::path& archive) const;
  /// True when the file starts with the RAR signature (versions 4 and 5).
  static bool IsRar(const std::filesystem::path& archive);
  /// The archive's entries as 7za (or lsar for RAR) lists them; false when it cannot be listed.
  bool List(const std::filesystem::path& archive, std::vector<std::string>& entries) const;
  /// True when every entry is safe and the top level holds exactly the expected names.
  static bool EntriesAreRight(const std::vector<std::string>& entries);
  /// Checks, extracts into a temporary folder and copies the files over the program's.
  /// Wrong: the archive failed the check, nothing was touched.
  EImport Import(const std::filesystem::path& archive) const;

 private:
  std::filesystem::path dir_;
  std::string archiver_;
};
