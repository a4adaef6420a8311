#pragma once
// Screen captures of the running program: where each picture goes and what it is
// called. Captures of one job are numbered name.jpeg, name2.jpeg, name3.jpeg...; a
// capture of another job starts that job's numbering again, so the first picture of a
// job is overwritten when the job comes back.

#include <optional>
#include <string>

class CParaStore;
class QWidget;

class CCaptureNamer {
 public:
  /// The capture folder: AssignSavePath when BitmapSavePathWay is set, else the
  /// folder of the last opened job.
  static std::string Folder(const CParaStore& params, const std::string& jobFolder);

  /// Notes the job name (a new name restarts the numbering) and gives the stored path
  /// of the next picture. nullopt when the folder text is empty; when the folder is
  /// missing and cannot be made, nullopt with folderMissing set.
  std::optional<std::string> Next(const std::string& folder, const std::string& jobName, bool* folderMissing = nullptr);

  const std::string& LastName() const { return m_lastName; }
  int Counter() const { return m_counter; }

 private:
  std::string m_lastName;
  int m_counter = 0;
};

/// The program's one namer (the numbering lives as long as the program).
CCaptureNamer& ProgramCaptureNamer();

/// Grabs the whole screen (the window when the platform has no screen picture) and
/// saves it as JPEG at the mapped path; false when it could not be saved.
bool SaveScreenPicture(const std::string& storedPath, QWidget* fallbackWindow);
