// The AOI parameters window: the AOI camera's offset and image size, moving between
// the AOI position and the camera, and the AOI client's reconnection.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/camfiles/job_data.h"
#include "app/cam/drill.h"
#include "app/cam/layer.h"
#include "app/executor/aoi_client.h"
#include "app/executor/cutter.h"
#include "app/params/para_store.h"
#include "app/res/resource.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "app/vision/aoi_frames.h"
#include "app/vision/dialogs/dialog_parts.h"
#include "app/vision/dialogs/vision_dialogs.h"
#include "app/vision/locator.h"

using vision_dialogs::Button;
using vision_dialogs::Edit;

// The edits start from the stored device parameters and are written back by OnSave alone. The
// offset switch is the exception, as it acts on the locator at once. Controls carry their numeric
// id as object name.
CAoiParaDlg::CAoiParaDlg(TVisionDialogContext context, QWidget* parent)
    : QDialog(parent), m_context(std::move(context)) {
  setObjectName("CAoiParaDlg");
  setWindowTitle("AOI");
  const auto& dev = m_context.services.params->DevicePara.Info;
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  m_offsetX = Edit(form, 2217, "AOI偏移量X：", QString::number(dev.AoiOffsetX.Get(), 'f', 3));
  m_offsetY = Edit(form, 2218, "AOI偏移量Y：", QString::number(dev.AoiOffsetY.Get(), 'f', 3));
  m_width = Edit(form, 2219, "AOI宽度：", QString::number(dev.AoiImageWidth.Get(), 'f', 3));
  m_height = Edit(form, 2220, "AOI高度：", QString::number(dev.AoiImageHeight.Get(), 'f', 3));
  m_use = new QCheckBox("使用AOI检测", this);
  m_use->setObjectName("2221");
  m_use->setChecked(dev.UseAoiCheck != 0);
  layout->addWidget(m_use);
  auto* useOffset = new QCheckBox("使用AOI偏移", this);
  useOffset->setObjectName("2222");
  // Without a locator the box shows unticked and toggling it has no effect.
  useOffset->setChecked(m_context.locator && m_context.locator->m_bUseAoiOffset != 0);
  // The camera moves read the flag at once; it is kept in no file.
  connect(useOffset, &QCheckBox::toggled, this, [this](bool on) {
    if (m_context.locator) m_context.locator->m_bUseAoiOffset = on ? 1 : 0;
  });
  layout->addWidget(useOffset);
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  const auto add = [&](int id, const QString& text, auto&& handler) {
    QPushButton* b = Button(this, id, text);
    // In a dialog Qt would otherwise let Enter in one of the edits press a button, which here
    // could start a platform move.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, handler);
    buttons->addWidget(b);
  };
  // Turns the present platform position into an offset and puts it into the two edits. Nothing is
  // stored until the settings are saved, and a failed position read leaves the edits as they were.
  add(1584, "当前位置", [this] {
    double x = 0, y = 0;
    DVCutter* cutter = m_context.services.cutter;
    if (!cutter || !cutter->GetPlatformPosition(&x, &y)) return;
    const TPoint2d offset = AoiOffsetFromPosition(x, y);
    m_offsetX->setText(QString::number(offset.x, 'f', 3));
    m_offsetY->setText(QString::number(offset.y, 'f', 3));
  });
  add(2520, "移到相机", [this] {
    double x = 0, y = 0, ox = 0, oy = 0;
    DVCutter* cutter = m_context.services.cutter;
    // The offsets are taken from the edits, so values typed but not yet saved are used. An entry
    // that is no number stops the move without a message.
    if (!cutter || !vision_dialogs::Number(m_offsetX, ox) || !vision_dialogs::Number(m_offsetY, oy)) return;
    // The target is relative to where the platform stands now. From (100, 50) with the offset (30,
    // -5) it goes to (70, 55), and a second press would move it by the offset once more.
    if (cutter->GetPlatformPosition(&x, &y)) cutter->MovePlatform(x - ox, y - oy);
  });
  add(1612, "保存设置", [this] { OnSave(); });
  add(2519, "显示标号", [this] { OnNumberFrames(); });
  add(2521, "断线重连", [this] {
    DVCutter* cutter = m_context.services.cutter;
    CAoiClient* client = cutter ? cutter->Aoi() : nullptr;
    if (!client) {
      CLogger::GetInstance()->WriteLine(CLogger::WARNING, "AOI客户端创建失败!");
      // The window exists in simplified Chinese only: the box says it in its caption.
      settings::TSettingsNotice notice;
      notice.caption = "AOI客户端创建失败!";
      notice.icon = settings::TSettingsNotice::Warning;
      notice.timeoutMs = 1000;
      m_context.services.Ask(notice);
      return;
    }
    // The address and port come from the stored device parameters, since this window has no edits
    // for them.
    const auto& d = m_context.services.params->DevicePara.Info;
    client->Connect(d.SocketIP.Get(), d.SocketPort);
  });
}

// All four numbers are parsed before the first one is stored, so a single bad entry leaves the
// parameters untouched.
void CAoiParaDlg::OnSave() {
  double ox = 0, oy = 0, w = 0, h = 0;
  if (!vision_dialogs::Number(m_offsetX, ox) || !vision_dialogs::Number(m_offsetY, oy) ||
      !vision_dialogs::Number(m_width, w) || !vision_dialogs::Number(m_height, h)) {
    vision_dialogs::Notice(m_context.services,
                           res::SelectLangText(res::InterfaceLanguage(), "输入的不是有效数字",
                                               "The entry is not a valid number", "輸入的不是有效數字"));
    return;
  }
  CParaStore& p = *m_context.services.params;
  // The parameters in memory change before the file is written, so they hold the new values even
  // when the save fails.
  auto& dev = p.DevicePara.Info;
  dev.AoiOffsetX = ox;
  dev.AoiOffsetY = oy;
  dev.AoiImageWidth = w;
  dev.AoiImageHeight = h;
  dev.UseAoiCheck = m_use->isChecked() ? 1 : 0;
  // A failed save shows nothing; the values stay in the window.
  if (p.DevicePara.Save()) vision_dialogs::Notice(m_context.services, res::LoadText(IDS_SAVE_SUCCESS), false, 1000);
}

namespace {
// The AOI frames sit on process layer 19.
constexpr int kAoiFrameLayer = 19;
}  // namespace

// Collects the frames from the drills of all images, has AoiNumberFrames turn them into labels,
// and makes each label's text marks through the main frame. The marks gathered are then handed to
// the mark layer together. Returns the number of labels, or 0 when the job is not split into
// blocks or a size is no number.
int CAoiParaDlg::OnNumberFrames() {
  DVJobData* job = m_context.job;
  if (!job || job->m_nBlockMode != 2) {
    vision_dialogs::Notice(m_context.services,
                           res::SelectLangText(res::InterfaceLanguage(), "未分块不能显示编号",
                                               "Not split into blocks: no numbers to show", "未分塊不能顯示編號"));
    return 0;
  }
  // The frame size is read from the edits, so it need not have been saved.
  double w = 0, h = 0;
  if (!vision_dialogs::Number(m_width, w) || !vision_dialogs::Number(m_height, h)) {
    vision_dialogs::Notice(m_context.services,
                           res::SelectLangText(res::InterfaceLanguage(), "输入的不是有效数字",
                                               "The entry is not a valid number", "輸入的不是有效數字"));
    return 0;
  }
  std::vector<TAoiFrame> frames;
  for (const Handle(DVImage)& image : job->m_seqImages)
    for (const Handle(DVLayer)& layer : image->m_seqLayers)
      for (const Handle(GxEntity)& entity : layer->m_seqDrill) {
        Handle(DVDrill) drill = Handle(DVDrill)::DownCast(entity);
        // The down-cast gives null for an entity that is no drill. The test for an empty vertex
        // list must come before First and Last are read below.
        if (drill.IsNull() || drill->m_nLayerId != kAoiFrameLayer || drill->m_seqVertex.IsEmpty()) continue;
        const TBoundRect r = drill->GetOutsideRect(1);
        frames.push_back({r.fMinX, r.fMinY, r.fMaxX, r.fMaxY, drill->m_seqVertex.First().pt,
                          drill->m_seqVertex.Last().pt});
      }
  const std::vector<TAoiNumberedLabel> labels = AoiNumberFrames(frames, w, h);
  // These are the shared code parameters, which carry each label's text, angle and position to the
  // code-making message. They are changed in memory and not saved here.
  auto& code = m_context.services.params->QRCodePara.Info;
  std::vector<Handle(DVDrill)> made;
  for (const TAoiNumberedLabel& label : labels) {
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", label.text.c_str());
    code.QRCodeSourceData = label.text;
    code.RotAngle = label.at.angle;
    code.MarkCodePosX = label.at.x;
    code.MarkCodePosY = label.at.y;
    if (m_context.textMarkInputs) m_context.textMarkInputs(label.text, label.at.x, label.at.y);
    // Sent, not posted: each label's inputs must be read before the next overwrites them.
    SendToWindow(MessageWindow::MainFrame, WM_MAKE_CODE_MARKS, 0, 2);
    // Fetched right after the label's own message, so that the marks of each label are collected
    // before the next one is made.
    if (m_context.madeTextMarks)
      for (const Handle(DVDrill)& d : m_context.madeTextMarks()) made.push_back(d);
  }
  if (m_context.toMarkLayer && !made.empty()) m_context.toMarkLayer(made);
  return static_cast<int>(labels.size());
}

QWidget* CreateAoiDialog(const TVisionDialogContext& context, QWidget* parent) { return new CAoiParaDlg(context, parent); }
