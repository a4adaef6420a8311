// What connects the executor to the rest of the line: the AOI station driven along the
// job's inspection contours image by image, the vision image store, the bad-board
// numbers of a panel from the line database, and the work-height move of the two Z axes.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "app/cam/block.h"
#include "app/cam/drill.h"
#include "app/cam/projection.h"
#include "app/devices/device_notice.h"
#include "app/executor/aoi_client.h"
#include "app/executor/block_sequence.h"
#include "app/executor/cutter.h"
#include "app/executor/drill_translation.h"
#include "app/executor/executor_texts.h"
#include "app/executor/line_database.h"
#include "app/motion/vision_device.h"
#include "app/params/para_store.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;

// Contours of this line type are the ones the AOI station inspects.
constexpr int kInspectedLineType = 19;
// The image counter starts at 0 and is turned into a 1-based row and column: image 7 is row 1,
// column 8, and image 8 is row 2, column 1.
constexpr int kImagesPerRow = 8;
constexpr double kAoiMoveTolerance = 0.02;
constexpr size_t kAoiReplyBytes = 100;

// The bad-board numbers of the last query, shared by the line threads.
std::mutex g_pendingMutex;
// Filled by QueryNgInfo and handed to a platform by TakeNgList. The same mutex also guards
// m_ngLists in TakeNgList and NgList.
std::vector<int32_t> g_pending;

struct TAoiImage {
    double x, y;  // camera position (design coordinates)
};

// The camera positions along one contour: its longer side in steps of the image size,
// the last image centred on what remains.
std::vector<TAoiImage> ImagesAlong(DVDrill& drill, const TDeviceParaInfo& d) {
    std::vector<TAoiImage> images;
    const DVVertexList& list = CutList(drill);
    const TBoundRect box = drill.GetOutsideRect(0);
    const double width = box.fMaxX - box.fMinX, height = box.fMaxY - box.fMinY;
    const TPoint2d first = list.First().pt, last = list.Last().pt;
    // Strictly wider, so a contour with equal sides is walked along Y with the image height as its
    // step.
    const bool alongX = width > height;
    const double length = alongX ? width : height;
    const double size = alongX ? d.AoiImageWidth.Get() : d.AoiImageHeight.Get();
    // The walk begins at whichever end of the list lies lower on the chosen axis, so the centres
    // can be added in the positive direction. The other coordinate is that end point's own, not
    // the middle of the box.
    const TPoint2d start = alongX ? (last.x < first.x ? last : first) : (last.y < first.y ? last : first);
    std::vector<double> centres;
    if (size <= 0) {
        // Without an image size the whole contour is one image.
        centres.push_back(length / 2);
    } else {
        // Full images are placed while something remains beyond them. Length 25 with size 10 gives
        // 5 and 15, then 20 + 5 / 2 = 22.5 for the rest. Length 20 gives 5 and 15: at t = 2
        // nothing remains beyond, so the closing branch places a full image and no empty third one
        // follows.
        for (int t = 1;; ++t) {
            if (length - t * size > 0) {
                centres.push_back((t - 0.5) * size);
            } else {
                centres.push_back((t - 1) * size + (length - (t - 1) * size) / 2);
                break;
            }
        }
    }
    for (double c : centres) {
        if (alongX) {
            // The offset is subtracted because the camera, not the laser, has to stand over the
            // image. A start at x 100 with centre 5 and offset 1 sends the platform to 104.
            images.push_back({start.x + c - d.AoiOffsetX, start.y - d.AoiOffsetY});
        } else {
            images.push_back({start.x - d.AoiOffsetX, start.y + c - d.AoiOffsetY});
        }
    }
    return images;
}

}  // namespace

// The client is created on the first call and reused afterwards. Until then m_aoi is null, and
// SendAoiMessage counts that as a failed exchange.
bool DVCutter::ConnectAoi(const std::string& host, int port) {
    if (!m_aoi) m_aoi = std::make_unique<CAoiClient>();
    return m_aoi->Connect(host, port);
}

// Takes ownership and replaces the database held so far. QueryNgInfo creates a COdbcLineDatabase
// itself when none is set.
void DVCutter::SetLineDatabase(std::unique_ptr<ILineDatabase> database) { m_lineDb = std::move(database); }

// Returns 0 only when the runner's stop flag ends the inspection. An unanswered image or an
// inspected contour without vertices also ends it early, but with 1, so 1 does not prove that the
// station saw the whole job.
int DVCutter::AoiInspect(CThreadRunner* runner) {
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const TGlobalParaInfo& g = m_settings.GlobalPara.Info;
    const int timeout = static_cast<int>(d.MoveToSxySyncTimeout);
    const std::vector<shared_ptr_s<DVBlock>> blocks = m_blocks->jobBlocks.empty() ? Blocks() : m_blocks->jobBlocks;

    // The last inspected contour of the job carries the end of the inspection.
    const DVDrill* lastContour = nullptr;
    // The end has to be known before the first message goes out, so this pass finds the last
    // inspected contour. It is later recognised by its address.
    for (const shared_ptr_s<DVBlock>& block : blocks) {
        for (const Handle(GxEntity)& e : block->m_seqDrill) {
            Handle(DVDrill) drill = Handle(DVDrill)::DownCast(e);
            if (!drill.IsNull() && drill->m_nLineTypeId == kInspectedLineType) lastContour = drill.get();
        }
    }
    // Counts across contours and blocks without a reset, so the rows of eight run through the
    // whole job.
    int image = 0;
    for (const shared_ptr_s<DVBlock>& block : blocks) {
        if (runner && runner->stopFlag) return 0;
        for (const Handle(GxEntity)& e : block->m_seqDrill) {
            Handle(DVDrill) drill = Handle(DVDrill)::DownCast(e);
            if (drill.IsNull() || drill->m_nLineTypeId != kInspectedLineType) continue;
            // Has to come before ImagesAlong, which reads the first and last vertex.
            if (CutList(*drill).IsEmpty()) return 1;
            const std::vector<TAoiImage> images = ImagesAlong(*drill, d);
            for (size_t i = 0; i < images.size(); ++i) {
                double x = images[i].x, y = images[i].y;
                const int platform = m_platform;
                if (m_locator->IsLocated(platform)) {
                    // Platform 2 uses its own projection, except in axis control mode 2 with work
                    // mode 2, where the projection of platform 1 applies.
                    const bool second = platform == 2 && !(AxisCtrlMode() == 2 && m_settings.CoilAutoProc.Info.WorkMode == 2);
                    if (const CProjection* projection = m_locator->PlatformProjection(second ? 2 : 1)) {
                        double tx = x, ty = y;
                        projection->Transform(x, y, tx, ty, true);
                        x = tx;
                        y = ty;
                    }
                    // The global transform works on the result of the platform projection, so the
                    // two steps must keep this order.
                    if (g.SyncLocatorCut) {
                        double tx = x, ty = y;
                        m_locator->TransformGlobal(x, y, tx, ty);
                        x = tx;
                        y = ty;
                    }
                }
                // A missed position is reported by the move itself; the inspection goes on.
                MovePlatformAndWait(runner, x, y, kAoiMoveTolerance, timeout);
                const int row = image / kImagesPerRow + 1, column = image % kImagesPerRow + 1;
                CLogger::GetInstance()->WriteLine(CLogger::INFO, "%d-%d", row, column);
                // True for a single image of the job: the last one of the last inspected contour.
                // It becomes the closing 1 of the message that tells the station the inspection
                // ends.
                const bool lastImage = drill.get() == lastContour && i + 1 == images.size();
                // The text is framed by the bytes 0x02 and 0x03. The tenth image, if it is the
                // last, is sent as "VTMI 0 2 2 0 1 " between them.
                const std::string message =
                    std::string(1, '\x02') + FormatC("VTMI 0 %d %d 0 %d ", row, column, lastImage ? 1 : 0) + '\x03';
                ++image;
                // The operator has already been told by SendAoiMessage, so nothing more is
                // reported here.
                if (!SendAoiMessage(message)) return 1;
            }
            if (runner && runner->stopFlag) return 0;
        }
    }
    return 1;
}

// Waits the configured delay, sends one message and waits for the answer. Any non-empty reply
// counts as success; its content is logged but not examined.
int DVCutter::SendAoiMessage(const std::string& text) {
    const int delay = m_settings.DevicePara.Info.BeforeAoi_Delay;
    // The check also keeps a negative setting from becoming a huge unsigned wait.
    if (delay > 0) platform::SleepMs(static_cast<uint32_t>(delay));
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "发送数据：%s", text.c_str());
    std::string reply;
    if (m_aoi && m_aoi->Exchange(text, reply, kAoiReplyBytes)) {
        CLogger::GetInstance()->WriteLine(CLogger::INFO, "接收数据：%s", reply.c_str());
        return 1;
    }
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "接收数据失败！");
    ShowDeviceMessage(SelectLangText(Language(), "接收AOI检测数据失败！", "Receiving the AOI inspection data failed!",
                                     "接收AOI檢測資料失敗！"));
    return 0;
}

void DVCutter::SaveVisionImage() {
    const platform::LocalDateTime t = platform::LocalNow();
    const std::filesystem::path root = platform::ProgramDir() / "Image";
    const std::filesystem::path day = root / FormatC("image_%04d-%02d-%02d", t.year, t.month, t.day);
    std::error_code ec;
    // The error code overload does not throw when the folder cannot be made; the image save is
    // still tried. The folder is created even when no vision device is set.
    std::filesystem::create_directories(day, ec);
    if (m_vision)
        m_vision->SaveImage(
            (day / FormatC("%02d-%02d-%02d-%03d.bmp", t.hour, t.minute, t.second, t.millisecond)).string());
}

// Looks up the bad-board numbers by scanned code or by panel number and leaves them in the pending
// list for TakeNgList. Returns 1 only when at least one number was found. The list is emptied
// first, so a failed query cannot leave the numbers of an earlier board behind.
int DVCutter::QueryNgInfo(const std::string& code, int panel) {
    {
        // The lock ends with this scope, so other threads can reach the lists while the database
        // is being queried.
        std::lock_guard<std::mutex> lock(g_pendingMutex);
        g_pending.clear();
    }
    TDpaParaInfo& dpa = m_settings.DpaPara.Info;
    // The settings are read again for each query, so a changed mode or connection takes effect at
    // the next one. The reference dpa sees the loaded values.
    m_settings.DpaPara.Load();
    // The scanned code is a bound value, never part of the statement.
    std::string statement;
    std::vector<std::string> values;
    if (dpa.CheckScanCodeMode) {
        statement = "SELECT * FROM SoftTable where SoftCode=? order by CreatTime DESC";
        values.push_back(code);
    } else {
        statement = "SELECT * FROM SoftTableCopy where SoftN=?";
        values.push_back(std::to_string(panel));
    }
    if (!m_lineDb) m_lineDb = std::make_unique<COdbcLineDatabase>();
    m_lineDb->SetConnection(dpa.Ip.Get(), dpa.Uid.Get(), dpa.PassWard.Get(), dpa.ServerName.Get());
    const std::optional<std::vector<TDbRecord>> records = m_lineDb->Query(statement, values);
    // An empty optional means that the query failed, an empty vector that nothing matched; both
    // answer 0.
    if (!records || records->empty()) return 0;
    // With a scanned code the statement sorts by time in descending order, so this is the newest
    // record.
    const TDbRecord& first = records->front();
    std::vector<int32_t> numbers;
    for (int n = 1; n <= 7; ++n) {
        auto it = first.find(FormatC("NGInfo%d", n));
        const std::string text = it == first.end() ? std::string() : it->second;
        CLogger::GetInstance()->WriteLine(CLogger::INFO, "差板数据：%s", text.c_str());
        // Each character is a number of its own, and the seven columns are strung together: "305"
        // and "1" give 3, 0, 5, 1. A non-digit becomes 0 instead of being dropped, so the later
        // entries keep their positions.
        for (char c : text) numbers.push_back(c >= '0' && c <= '9' ? c - '0' : 0);
    }
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    g_pending = std::move(numbers);
    return g_pending.empty() ? 0 : 1;
}

// Platforms 1 and 2 get a copy that replaces their former list, even when the pending list is
// empty. Any other number just discards the pending list.
void DVCutter::TakeNgList(int platform) {
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    if (platform == 1 || platform == 2) m_ngLists[static_cast<size_t>(platform - 1)] = g_pending;
    g_pending.clear();
}

std::vector<int32_t> DVCutter::NgList(int platform) const {
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    return (platform == 1 || platform == 2) ? m_ngLists[static_cast<size_t>(platform - 1)] : std::vector<int32_t>{};
}

std::vector<int32_t> DVCutter::PendingNgList() {
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    return g_pending;
}

// Returns 1 when the heights are reached, when there is no Z axis to move, or when the runner was
// stopped; 0 after a failed move has been reported.
int DVCutter::MoveZToHeight(CThreadRunner* runner, double first, double second) {
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    if (m_settings.GlobalPara.Info.NoUseAxisZ || !d.HaveAxisZ) return 1;
    const int timeout = static_cast<int>(d.MoveToSxySyncTimeout);
    constexpr double kTolerance = 0.09;
    const auto move = [&](int axis, double target) {
        if (MoveAxisAndWait(runner, axis, target, kTolerance, timeout)) return true;
        // A move cut short by a stop is not a fault, so it is not reported as one.
        if (runner && runner->stopFlag) return true;
        ReportZNotReached(target, kTolerance, timeout, axis);
        return false;
    };
    // Outside control mode 2 a single axis, 3, serves both platforms, and the current platform
    // picks the height.
    if (AxisCtrlMode() != 2) return move(3, m_platform == 1 ? first : second) ? 1 : 0;
    if (!move(5, first)) return 0;
    // Axis 6 moves after axis 5 has arrived, and not at all in work mode 0.
    if (m_settings.CoilAutoProc.Info.WorkMode != 0 && !move(6, second)) return 0;
    return 1;
}

// Packs each character into four bits, the first one highest: "0800" with length 4 gives 8 * 256 =
// 2048. A text shorter than length leaves the low places zero, so "12" with length 4 gives 4096 +
// 512 = 4608.
int32_t DVCutter::ParseDigitNibbles(const std::string& text, int length) {
    uint32_t value = 0;
    const int count = std::min(static_cast<int>(text.size()), length);
    for (int i = 0; i < count; ++i) {
        const int power = length - 1 - i;
        // Only the last eight places fit the 32-bit result.
        if (power >= 8) continue;
        const uint32_t place = 1u << (4 * power);
        // A character beyond '9' is not rejected and carries into the next place: "1A" gives 16 +
        // 17 = 33. The sum is unsigned, so an overflow wraps in a defined way.
        value += static_cast<uint32_t>(static_cast<int32_t>(text[static_cast<size_t>(i)]) - '0') * place;
    }
    return static_cast<int32_t>(value);
}
