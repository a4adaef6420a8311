/*
 * Carries the difference picture of a data check from the thread that made it to an engine window.
 * A result enters through SetResult, waits in a single slot guarded by m_lock, and ShowResult
 * takes it out, turns it into a QImage, writes it as PNG and loads that file into the dialog's own
 * drawing. Ownership moves with the pointer: the step that takes it from the slot releases it. The
 * image, the path and the engine handles are used without the lock, so ShowResult belongs on the
 * window's thread.
 */
#include "app/shell/data_compare_result_dialog.h"

#include <QBuffer>
#include <QByteArray>
#include <QFrame>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cstring>

#include "app/process/progress_dialog.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/core/logger.h"
#include "engine/api/vextral64.h"
#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

constexpr int kPictureFrame = 2117;
constexpr int kDrawingBackground = 3031;
constexpr int kLibraryGrips = 63;
constexpr int kWindowBlock = 323;
constexpr int kKindBlocks = 10;
constexpr int kZoomExtents = 403;
// Scroll bars, no border, no rulers.
constexpr int kCompareWindowStyle = 3;
// Mid grey behind the picture.
constexpr int kGreyBackground = 8421504;
// The picture's width in drawing units; its height follows its shape.
constexpr double kPictureWidth = 200;
// Where the stored configuration has always put the picture; mapped on this system.
constexpr const char* kPicturePath = "D:\\DataOptResult.png";

}  // namespace

// Built on the first call and kept until the program ends, so a reference handed out here stays
// valid.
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
  m_frame = new QFrame;
  m_frame->setObjectName(QString::number(kPictureFrame));
  m_frame->setMinimumSize(200, 200);
  m_frame->setBackgroundRole(QPalette::Button);
  m_frame->setAutoFillBackground(true);
  column->addWidget(m_frame);
  // The engine counts its starts; the picture gets a drawing and window of its own.
  gxInitialize();
  m_drawing = gxCreateDrawing();
  // An early return leaves m_window null; the resize, the display and the destructor test the
  // handles for that.
  if (!m_drawing) return;
  gxPropPutInt(m_drawing, kDrawingBackground, kGreyBackground);
  gxPropPutBool(nullptr, kLibraryGrips, 0);
  m_window = gxCreateWindow(static_cast<QWidget*>(m_frame), kCompareWindowStyle);
  if (!m_window) return;
  gxWndResize(m_window, 0, 0, m_frame->width(), m_frame->height());
  if (GXHANDLE model = gxDrwGetFirstObject(m_drawing, kKindBlocks)) gxWndSetBlock(m_window, model);
}

CDataCompareResultDlg::~CDataCompareResultDlg() {
  {
    std::lock_guard lock(m_lock);
    gxBlockCompareResultRelease(m_pResult);
  }
  if (m_window) gxDeleteWindow(m_window);
  if (m_drawing) gxDeleteDrawing(m_drawing);
}

void CDataCompareResultDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (m_window) gxWndResize(m_window, 0, 0, m_frame->width(), m_frame->height());
}

void CDataCompareResultDlg::SetResult(GxCompareResult* result, int checkResult) {
  std::lock_guard lock(m_lock);
  // Handing in the pointer already held must not free it, or the slot would keep a dead result.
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
  // A 40 pixel row needs ((40 + 31) / 32) * 4 = 8 bytes; with widthBytes 4 the copy below would
  // read beyond the row, so the result is refused.
  if (result.width <= 0 || result.height <= 0 || !result.bits || result.bitsPixel != 1 || result.widthBytes < rowBytes) {
    return {};
  }
  QImage image(result.width, result.height, QImage::Format_Mono);
  if (image.isNull()) return {};
  // Index 0 background, 1 a difference.
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  const auto* bits = static_cast<const unsigned char*>(result.bits);
  for (int y = 0; y < result.height; ++y) {
    // Source rows start widthBytes apart, which may exceed rowBytes; the surplus is skipped. The
    // casts come before the product so that it is not computed in int.
    std::memcpy(image.scanLine(y), bits + static_cast<size_t>(y) * static_cast<size_t>(result.widthBytes),
                static_cast<size_t>(rowBytes));
  }
  return image;
}

void CDataCompareResultDlg::ShowResult() {
  GxCompareResult* result = nullptr;
  {
    // Only the pointer is taken under the lock. A worker calling SetResult does not wait for the
    // file write, and a result arriving meanwhile stays for the next call.
    std::lock_guard lock(m_lock);
    result = m_pResult;
    m_pResult = nullptr;
  }
  if (!result) return;
  m_picture = ToImage(*result);
  // ToImage has copied the rows, so the result can go now, ahead of the returns below.
  gxBlockCompareResultRelease(result);
  if (m_picture.isNull()) {
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "The data check gave no readable difference picture");
    return;
  }
  // Encoded first and put in place whole: a failed write keeps the last picture.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!m_picture.save(&buffer, "PNG") ||
      !platform::ReplaceFile(m_picturePath, std::string_view(png.constData(), static_cast<size_t>(png.size())))) {
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Cannot write the difference picture %s",
                                      m_picturePath.string().c_str());
    return;
  }
  // Without an engine window the PNG and m_picture are still renewed; only the display is left
  // out.
  if (!m_drawing || !m_window) return;
  // A new drawing holds the picture as image record "123", placed at the origin.
  gxDrwNew(m_drawing, nullptr, m_window);
  if (GXHANDLE model = gxDrwGetFirstObject(m_drawing, kKindBlocks)) gxWndSetBlock(m_window, model);
  // The engine is given the file's path, not the pixels, so the PNG has to be in place by now.
  const std::u16string file = platform::Utf8ToUtf16Lossy(m_picturePath.string());
  GXHANDLE image = gxDrwAddImage(m_drawing, u"123", file.c_str());
  GXHANDLE block = gxPropGetHandle(m_window, kWindowBlock);
  if (!image || !block || !gxBlockAddImageRef(block, image, 0, 0, kPictureWidth, 0, 0)) {
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Cannot show the difference picture %s",
                                      m_picturePath.string().c_str());
    return;
  }
  gxBlockUpdate(block, 0, nullptr);
  // Zooming comes last, once the block holds the image to zoom to.
  gxWndExeCommand(m_window, kZoomExtents, 0);
}

// Only stores the factories; a dialog is built when one is called with its parent. This has to run
// before the view looks for its dialogs.
void RegisterDataOptimisationWindows() {
  CDialogRegistry& registry = CDialogRegistry::Instance();
  registry.Register(IDD_DATA_OPT_PROGRESS, [](QWidget* parent) -> QWidget* {
    return new CProgressDataOptDlg(DataOptimisationProgress(), parent);
  });
  registry.Register(IDD_DATA_COMPARE_RESULT, [](QWidget* parent) -> QWidget* { return new CDataCompareResultDlg(parent); });
}
