#include <QApplication>
#include <QTimer>
#include <clocale>
#include <cstring>

#include "app/factory/factory_services.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "app/shell/main_frame.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Numbers in files and on the machine links always use '.', whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");

  // The parameter store opens the production database first: a missing file is told.
  InstallDatabaseMissingBox();
  CParaStore store;
  store.LoadAll();
  res::SetInterfaceLanguage(store.Settings.Info.Language);

  CMainFrame frame;
  new CFactoryServices(frame, store);  // owned by the frame
  frame.show();

  // --quit-after MS: start, show the window and leave again (used by the start-up check).
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--quit-after") == 0) {
      QTimer::singleShot(std::atoi(argv[i + 1]), &app, &QApplication::quit);
    }
  }
  return app.exec();
}
