// The recent files dialog as the operator sees its list: the focused entry carries
// the focus rectangle over its colours, the others do not.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <set>

#include "engine/api/plugin_host.h"
#include "engine/api/recent_files.h"
#include "engine/api/window/window_test_support.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/recent_files_dialog.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

// The recent list and plugin host are shared by the whole process, so both are emptied before and
// after each test to keep entries from leaking between them.
class RecentListFocusTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    ASSERT_TRUE(folder.isValid());
    PluginHost().Clear();
    RecentFiles().Clear();
  }
  void TearDown() override {
    RecentFiles().Clear();
    PluginHost().Clear();
    WindowApiTest::TearDown();
  }
  // Builds a name inside the temporary folder; no file is created there.
  std::u16string Path(const char* name) const { return folder.filePath(QString::fromUtf8(name)).toStdU16String(); }
  QTemporaryDir folder;
};

// The colours met along the top and left edges of an item.
std::set<QRgb> EdgeColours(const QImage& shown, const QRect& item) {
  std::set<QRgb> out;
  for (int x = item.left(); x <= item.right(); ++x) out.insert(shown.pixel(x, item.top()));
  for (int y = item.top(); y <= item.bottom(); ++y) out.insert(shown.pixel(item.left(), y));
  return out;
}

TEST_F(RecentListFocusTest, TheFocusedEntryCarriesTheFocusRectangle) {
  RecentFiles().AddFile(Path("first.vxl"), false);
  RecentFiles().AddFile(Path("second.vxl"), false);
  bool focused = false;
  std::set<QRgb> focusedEdge, otherEdge;
  WhenModal([&](QWidget* d) {
    auto* list = Child<QListWidget>(d, 101);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    d->activateWindow();
    list->setFocus();
    // Moves off row 0, which the dialog selects on opening, so the focus rectangle must follow the
    // current row.
    list->setCurrentRow(1);
    // Lets the activation, focus change and repaint be handled before the list is captured.
    QApplication::processEvents();
    focused = list->hasFocus();
    const QImage shown = list->viewport()->grab().toImage();
    // The captured image is in device pixels while item rectangles are in logical ones. At a ratio
    // of 2, an item at top 20 with height 20 is looked up at top 40 with height 40.
    const qreal ratio = shown.devicePixelRatio();
    auto scaled = [ratio](const QRect& r) {
      return QRect(static_cast<int>(r.left() * ratio), static_cast<int>(r.top() * ratio),
                   static_cast<int>(r.width() * ratio), static_cast<int>(r.height() * ratio));
    };
    focusedEdge = EdgeColours(shown, scaled(list->visualItemRect(list->item(1))));
    otherEdge = EdgeColours(shown, scaled(list->visualItemRect(list->item(0))));
    Click(d, 2);
  });
  std::u16string path;
  DlgRecentFiles(host.get(), path);
  // If the list never got the focus, the colour counts below would prove nothing, so the test
  // stops here.
  ASSERT_TRUE(focused);
  EXPECT_EQ(otherEdge.size(), 1u) << "an entry without the focus is its colour to the edge";
  EXPECT_GE(focusedEdge.size(), 2u) << "the focused entry's edge is dotted over its colour";
}

}  // namespace
}  // namespace gx::dlg
