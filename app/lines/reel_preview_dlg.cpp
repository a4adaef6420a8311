// The reel window's side of its preview canvas: the canvas beside the queue, the
// measuring of a piece before it is queued, and the two previews of the queue list
// (a click on a file cell, and menu 1961 that also opens the file as the document).

#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QTableWidget>
#include <filesystem>

#include "app/lines/cap_para_dlg.h"
#include "app/lines/reel_preview_canvas.h"
#include "app/lines/reel_texts.h"
#include "app/params/para_store.h"
#include "app/shell/core/logger.h"
#include "app/shell/prompt_service.h"
#include "app/res/dialog_texts.h"
#include "app/res/string_table.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

// A fixed text of the window in the interface language.
QString ReelPreviewText(const char* simplified) { return QString::fromUtf8(res::DialogText(simplified)); }

constexpr int kPreviewMenuId = 451;
constexpr int kPreviewCommand = 1961;

// A warning of the output pane about a piece, in the interface language.
void LogPieceLine(const std::string& path, const char* simplified, const char* english, const char* traditional) {
  const std::string line =
      platform::FormatC(res::SelectLangText(res::InterfaceLanguage(), simplified, english, traditional), path.c_str());
  CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s", line.c_str());
}

bool PreviewFileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(platform::MapPath(path), ec);
}

}  // namespace

void CCapParaDlg::CreatePreview(QBoxLayout* into) {
  m_preview = new CReelPreviewCanvas(this);
  into->addWidget(m_preview, 3);
  if (!m_preview->Create())
    CLogger::GetInstance()->WriteLine(
        CLogger::ERROR, "%s",
        res::SelectLangText(res::InterfaceLanguage(), "卷料预览画布无法创建", "The reel preview canvas could not be created",
                            "卷料預覽畫布無法建立"));
  m_previewMenu = new QMenu(this);
  m_previewMenu->setObjectName(QString::number(kPreviewMenuId));
  QAction* preview = m_previewMenu->addAction(ReelPreviewText("图形预览"));
  preview->setObjectName(QString::number(kPreviewCommand));
  connect(preview, &QAction::triggered, this, [this] { OnPreviewFile(); });
  connect(m_list, &QTableWidget::cellClicked, this, [this](int row, int column) { OnQueueClick(row, column); });
  m_list->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { OnQueueRClick(pos); });
}

bool CCapParaDlg::LoadPreview(const std::string& path) {
  // Queued paths keep their stored form; the engine reads the file where it lies here.
  return m_preview && m_preview->Load(platform::MapPath(path).string());
}

void CCapParaDlg::TellFileMissing(bool box) {
  const std::string text = reel_text::Text(reel_text::kCurrentFileMissing);
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", text.c_str());
  if (!box || !m_s.prompts) return;
  // Stays until the operator closes it.
  IPromptService::TPrompt prompt;
  prompt.text = text;
  prompt.icon = IPromptService::IconWarning;
  m_s.prompts->Ask(prompt);
}

void CCapParaDlg::PreviewFirstRow() {
  const std::vector<TReelQueueRow> rows = Rows();
  if (rows.empty() || CReelQueue::Kind(rows[0].path) != EReelFileKind::Dxf) return;
  if (!PreviewFileExists(rows[0].path)) {
    TellFileMissing(false);
    return;
  }
  if (LoadPreview(rows[0].path)) TurnPreview();
}

void CCapParaDlg::TurnPreview() {
  if (m_preview) m_preview->Turn(m_s.params->CoilAutoProc.Info.Rotate != 0);
}

TBoundRect CCapParaDlg::MeasurePreview() {
  if (!m_preview) return TBoundRect{};
  return m_preview->Measure(m_s.params->CoilAutoProc.Info.Rotate != 0, m_s.drillFactory);
}

bool CCapParaDlg::MeasurePiece(const std::string& path, double* dx, double* dy) {
  if (CReelQueue::Kind(path) != EReelFileKind::Dxf) {
    // Gerber and job files are measured as the document; the preview then shows
    // nothing rather than an older piece.
    const bool measured = m_s.measureFile && m_s.measureFile(path, dx, dy);
    if (m_preview) m_preview->Clear();
    if (!measured) {
      LogPieceLine(path, "%s：无法取得尺寸", "%s: no size could be taken", "%s：無法取得尺寸");
      Message(path + "\n" + res::DialogText("没有可测量的图形，未加入列表"), 0);
    }
    return measured;
  }
  // A DXF the engine cannot read must not take the size of the piece shown before it.
  if (!PreviewFileExists(path) || !LoadPreview(path)) {
    LogPieceLine(path, "%s：图纸无法加载", "%s: the drawing could not be loaded", "%s：圖紙無法載入");
    Message(path + "\n" + res::DialogText("图纸无法加载，未加入列表"), 0);
    return false;
  }
  const TBoundRect r = MeasurePreview();
  // A drawing without contours has no size (its bounds are still the empty ones).
  if (r.IsEmpty()) {
    LogPieceLine(path, "%s：图纸中没有可测量的图形", "%s: the drawing holds nothing to measure", "%s：圖紙中沒有可測量的圖形");
    Message(path + "\n" + res::DialogText("没有可测量的图形，未加入列表"), 0);
    return false;
  }
  *dx = r.fMaxX - r.fMinX;
  *dy = r.fMaxY - r.fMinY;
  return true;
}

void CCapParaDlg::OnQueueClick(int row, int column) {
  if (column != 1) return;
  const std::vector<TReelQueueRow> rows = Rows();
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  if (m_s.manager && m_s.manager->IsRunning() && m_s.loadingData && m_s.loadingData()) {
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", res::DialogText("正在加载加工的资料，不能预览图纸"));
    return;
  }
  const std::string& path = rows[row].path;
  if (!PreviewFileExists(path)) {
    TellFileMissing(true);
    return;
  }
  // Gerber and job files are not previewed by a click.
  if (CReelQueue::Kind(path) != EReelFileKind::Dxf) return;
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", res::DialogText("预览图纸"));
  if (LoadPreview(path)) TurnPreview();
}

void CCapParaDlg::OnQueueRClick(const QPoint& pos) {
  const QModelIndex index = m_list->indexAt(pos);
  if (!index.isValid()) return;
  m_previewRow = index.row();
  m_previewMenu->popup(m_list->viewport()->mapToGlobal(pos));
}

void CCapParaDlg::OnPreviewFile() {
  if (m_s.manager && m_s.manager->IsRunning()) return;
  const std::vector<TReelQueueRow> rows = Rows();
  if (m_previewRow < 0 || m_previewRow >= static_cast<int>(rows.size())) return;
  const std::string path = rows[m_previewRow].path;
  if (!PreviewFileExists(path)) {
    TellFileMissing(true);
    return;
  }
  if (CReelQueue::Kind(path) == EReelFileKind::Dxf && LoadPreview(path)) TurnPreview();
  if (m_s.openPreviewed) m_s.openPreviewed(path);
}
