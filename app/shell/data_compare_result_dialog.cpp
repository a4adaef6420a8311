#include "app/shell/data_compare_result_dialog.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <cstring>

#include "app/process/progress_dialog.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/core/logger.h"
#include "engine/api/vextral64.h"
#include "platform/core/paths.h"

namespace {

constexpr int kPictureFrame = 2117;
// Where the stored configuration has always put the picture; mapped on this system.
constexpr const char* kPicturePath = "D:\\DataOptResult.png";

}  // namespace

TOptimisationProgress& DataOptimisationProgress() {
  static TOptimisationProgress progress;
  return progress;
}

CDataCompareResultDlg::CDataCompareResultDlg(QWidget* parent)
    : QDialog(parent), m_picturePath(platform::MapPath(kPicturePath)) {
  setObjectName(QString::number(IDD_DATA_COMPARE_RESULT));
  setWindowTitle(QString::fromUtf8(res::SelectLangText(res::InterfaceLanguage(), "数据优化结果", "Data Opt Result", "資料最佳化結果")));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(2, 2, 2, 2);
  m_frame = new QLabel;
  m_frame->setObjectName(QString::number(kPictureFrame));
  m_frame->setAlignment(Qt::AlignCenter);
  m_frame->setMinimumSize(200, 200);
  m_frame->setBackgroundRole(QPalette::Button);
  m_frame->setAutoFillBackground(true);
  column->addWidget(m_frame);
}

CDataCompareResultDlg::~CDataCompareResultDlg() {
  std::lock_guard lock(m_lock);
  gxBlockCompareResultRelease(m_pResult);
}

void CDataCompareResultDlg::SetResult(GxCompareResult* result, int checkResult) {
  std::lock_guard lock(m_lock);
  if (m_pResult != result) gxBlockCompareResultRelease(m_pResult);
  m_pResult = result;
  m_nCheckResult = checkResult;
}

bool CDataCompareResultDlg::HasPendingResult() const {
  std::lock_guard lock(m_lock);
  return m_pResult != nullptr;
}

int CDataCompareResultDlg::CheckResult() const {
  std::lock_guard lock(m_lock);
  return m_nCheckResult;
}

QImage CDataCompareResultDlg::ToImage(const GxCompareResult& result) {
  // One bit per pixel, rows padded to 32 bits, bit 7 the leftmost pixel: QImage's
  // MonoMSB layout, so the rows copy as they are.
  const int rowBytes = ((result.width + 31) / 32) * 4;
  if (result.width <= 0 || result.height <= 0 || !result.bits || result.bitsPixel != 1 || result.widthBytes < rowBytes) {
    return {};
  }
  QImage image(result.width, result.height, QImage::Format_Mono);
  if (image.isNull()) return {};
  // Index 0 background, 1 a difference.
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  const auto* bits = static_cast<const unsigned char*>(result.bits);
  for (int y = 0; y < result.height; ++y) {
    std::memcpy(image.scanLine(y), bits + static_cast<size_t>(y) * static_cast<size_t>(result.widthBytes),
                static_cast<size_t>(rowBytes));
  }
  return image;
}

void CDataCompareResultDlg::ShowResult() {
  GxCompareResult* result = nullptr;
  {
    std::lock_guard lock(m_lock);
    result = m_pResult;
    m_pResult = nullptr;
  }
  if (!result) return;
  m_picture = ToImage(*result);
  gxBlockCompareResultRelease(result);
  if (m_picture.isNull()) {
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "The data check gave no readable difference picture");
    m_frame->clear();
    return;
  }
  if (!m_picture.save(QString::fromStdString(m_picturePath.string()), "PNG")) {
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Cannot write the difference picture %s",
                                      m_picturePath.string().c_str());
  }
  m_frame->setPixmap(QPixmap::fromImage(m_picture).scaled(m_frame->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void RegisterDataOptimisationWindows() {
  CDialogRegistry& registry = CDialogRegistry::Instance();
  registry.Register(IDD_DATA_OPT_PROGRESS, [](QWidget* parent) -> QWidget* {
    return new CProgressDataOptDlg(DataOptimisationProgress(), parent);
  });
  registry.Register(IDD_DATA_COMPARE_RESULT, [](QWidget* parent) -> QWidget* { return new CDataCompareResultDlg(parent); });
}
