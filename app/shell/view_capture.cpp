/*
 * Works out the stored path of the next screen picture and writes the picture there. Folder picks
 * the directory, Next joins it with the job name and number and creates the directory if needed,
 * and SaveScreenPicture maps the finished path and writes the JPEG. The path handed between them
 * stays in stored form; only the disk calls use the mapped one. The numbering lives in the namer
 * object, so captures that should share one count must go through the same namer.
 */
#include "app/shell/view_capture.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <system_error>

#include "app/params/para_store.h"
#include "platform/core/file_replace.h"
#include "platform/core/paths.h"

std::string CCaptureNamer::Folder(const CParaStore& params, const std::string& jobFolder) {
  const TDeviceParaInfo& device = params.DevicePara.Info;
  return device.BitmapSavePathWay ? device.AssignSavePath.Get() : jobFolder;
}

std::optional<std::string> CCaptureNamer::Next(const std::string& folder, const std::string& jobName,
                                               bool* folderMissing) {
  if (folderMissing) *folderMissing = false;
  if (folder.empty()) return std::nullopt;
  // The document keeps the job name with its leading separator ("\p1").
  std::string name = jobName;
  while (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.erase(0, 1);
  // Compared after the separators are stripped, so "\p1" followed by "/p1" continues one count.
  if (name != m_lastName) m_counter = 0;
  m_lastName = name;

  const std::filesystem::path mapped = platform::MapPath(folder);
  std::error_code ec;
  if (!std::filesystem::is_directory(mapped, ec)) {
    std::filesystem::create_directories(mapped, ec);
    // The directory is tested again because create_directories also returns false when it already
    // exists.
    if (!std::filesystem::is_directory(mapped, ec)) {
      if (folderMissing) *folderMissing = true;
      return std::nullopt;
    }
  }
  std::string file = folder;
  if (file.back() != '\\' && file.back() != '/') file += '\\';
  // The count advances when a path is handed out, whether or not a picture is then saved.
  if (m_counter == 0) {
    m_counter = 1;
    file += name + ".jpeg";
  } else {
    ++m_counter;
    file += name + std::to_string(m_counter) + ".jpeg";
  }
  return file;
}

CCaptureNamer& ProgramCaptureNamer() {
  static CCaptureNamer namer;
  return namer;
}

bool SaveScreenPicture(const std::string& storedPath, QWidget* fallbackWindow) {
  QPixmap picture;
  if (QScreen* screen = QGuiApplication::primaryScreen()) picture = screen->grabWindow(0);
  // Platforms without a screen picture (offscreen) give an empty one: take the window.
  if (picture.isNull() && fallbackWindow) picture = fallbackWindow->window()->grab();
  if (picture.isNull()) return false;
  const std::filesystem::path path = platform::MapPath(storedPath);
  // Encoded first and put in place whole: a failed write never leaves half a picture.
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.toImage().save(&buffer, "JPEG")) return false;
  return platform::ReplaceFile(path, std::string_view(jpeg.constData(), static_cast<size_t>(jpeg.size())));
}
