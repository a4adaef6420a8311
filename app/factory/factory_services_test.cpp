/*
 * Runs the factory services in a real main window against a temporary database. One error travels
 * from the logger through the queue drain into OpLog, the operation log viewer is opened twice,
 * and destroying the window must end the recording.
 */
#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QMainWindow>

#include "app/factory/core/factory_test_util.h"
#include "app/factory/log_viewer_dialogs.h"
#include "app/factory/output_wnd.h"
#include "app/factory/widget_test_support.h"
#include "app/params/para_store.h"
#include "app/res/resource.h"

namespace {

using factory::test::MakeDeliveredDatabase;
using factory::test::Rows;
using factory::test::TempDir;

TEST(FactoryServicesTest, PaneIsDockedAndFeedsTheRecords) {
  factory::test::TestApp();
  TempDir dir;
  MakeDeliveredDatabase(dir.Path());
  CParaStore store(dir.Path());
  store.GlobalPara.Info.OuputWndRecordMax = 100;
  // The logger is one instance for the whole process, so a fresh one keeps state left by other
  // tests out of this one.
  CLogger::DestroyInstance();
  CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
  {
    QMainWindow frame;
    auto* services = new CFactoryServices(frame, store, dir.Path());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Log"));
    ASSERT_NE(services->OutputPane(), nullptr);
    EXPECT_EQ(frame.dockWidgetArea(services->OutputPane()), Qt::BottomDockWidgetArea);
    CLogger::GetInstance()->Write(CLogger::ERROR, "spindle stalled");
    // Stands in for the 300 ms timer, so the queued entry is in the table without a running event
    // loop.
    services->DrainLogQueue();
    EXPECT_EQ(Rows(dir.Path(), "select AlarmStype, AlarmLevel from OpLog"),
              (std::vector<std::vector<std::string>>{{"spindle stalled", "一般错误"}}));
    services->ShowOperationLog();
    auto* viewer = frame.findChild<COpLogDialog*>(QString::number(IDD_OP_LOG));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    services->ShowOperationLog();  // created once
    EXPECT_EQ(frame.findChildren<COpLogDialog*>().size(), 1);
  }
  // The frame took the services along and detached the logger.
  CLogger::GetInstance()->Write(CLogger::ERROR, "after");
  // Still the single row from before, so the second message reached no table.
  EXPECT_EQ(Rows(dir.Path(), "select count(*) from OpLog")[0][0], "1");
  CLogger::DestroyInstance();
}

}  // namespace
