/*
 * Exercises the application object from start-up to destruction: the process layer table, the
 * mapping of imported layer names to layer ids, the loading of layer parameters and the parsing of
 * controller version answers. The fixture gives each test a fresh app on its own temporary folder,
 * with the layers registered and the CAM services installed. Tests then change the settings
 * through a reference into the app's own parameters before they select names. The test of working
 * layer names builds its app by hand, because its cut-parameter record has to be in place before
 * the layers are registered.
 */
#include "app/shell/corvane_app.h"

#include <gtest/gtest.h>

#include "app/cam/drill.h"
#include "app/shell/shell_test_support.h"

namespace {

using shell::test::TempDir;

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<CCorvaneApp>(dir.Path());
    app->RegisterProcessLayers();
    app->InstallCamServices();
  }
  TSettingsInfo& Settings() { return app->Params().Settings.Info; }

  // Declared before the app, so it is destroyed after it: the folder object outlives the app that
  // was given its path.
  TempDir dir;
  std::unique_ptr<CCorvaneApp> app;
};

TEST_F(AppTest, ProcessLayersAreRegisteredInStartUpOrder) {
  const CAppLayerTable& table = app->LayerTable();
  // Ids have gaps while indexes run on without one: id 20 has index 13 and the next id, 43, has
  // index 14.
  const std::vector<int> ids{7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 43, 47, 48};
  // An assertion and not an expectation, since the loop below uses the table's count to index the
  // list of ids.
  ASSERT_EQ(table.Count(), static_cast<int>(ids.size()));
  for (int i = 0; i < table.Count(); ++i) {
    EXPECT_EQ(table.LayerAt(i)->nId, ids[static_cast<std::size_t>(i)]);
    EXPECT_EQ(table.LayerAt(i)->nIndex, i);
  }
  // Without a cut-parameter record: Layer1..Layer12 with the first colour column.
  const std::vector<int> colours{3, 4, 2, 65, 150, 152, 154, 161, 181, 200, 211, 245};
  for (int k = 0; k < 12; ++k) {
    const TProcessLayer* layer = table.FindProcessLayer(8 + k);
    EXPECT_EQ(layer->strName, "Layer" + std::to_string(k + 1));
    EXPECT_EQ(layer->nColor, colours[static_cast<std::size_t>(k)]);
    EXPECT_EQ(layer->bVisible, 1);
  }
  EXPECT_EQ(table.FindProcessLayer(20)->bVisible, 0);
  EXPECT_EQ(table.FindProcessLayer(43)->bVisible, 1);
  EXPECT_EQ(table.FindProcessLayer(47)->bVisible, 0);
  EXPECT_EQ(table.FindProcessLayer(48)->nColor, 4);
  // Addresses are compared because the services must hand out the app's own table, not an equal
  // copy.
  EXPECT_EQ(&CamServices::Layers(), &app->LayerTable());
  EXPECT_EQ(&CamServices::Engine(), &app->EngineLink());
}

TEST(AppLayers, WorkingLayersTakeTheNamesOfTheFirstGroupInUse) {
  TempDir dir;
  CCorvaneApp app(dir.Path());
  TCutParaInfo record;
  record.Groups[2].InUse = 1;
  for (int id = 8; id <= 19; ++id) record.LayerBlock(2, id).SetName("切割" + std::to_string(id));
  // Group 0 gets a name but is not marked in use; taking it would name layer 8 "unused group"
  // instead of "切割8".
  record.LayerBlock(0, 8).SetName("unused group");
  app.Params().CutPara.AddRecord(record);
  app.Params().CutPara.CurrentIndex = 1;
  app.RegisterProcessLayers();
  // Only ids 12 to 15 differ from the colours without a record: 30, 150, 186, 165 instead of 150,
  // 152, 154, 161.
  const std::vector<int> colours{3, 4, 2, 65, 30, 150, 186, 165, 181, 200, 211, 245};
  for (int k = 0; k < 12; ++k) {
    const TProcessLayer* layer = app.LayerTable().FindProcessLayer(8 + k);
    EXPECT_EQ(layer->strName, "切割" + std::to_string(8 + k));
    EXPECT_EQ(layer->nColor, colours[static_cast<std::size_t>(k)]);
  }
}

TEST_F(AppTest, AutomaticAssignmentGivesThirteenLayersThenTheDefault) {
  Settings().LayerMapMode = 0;
  Settings().AutoMapDefLayerType = 20;
  // L0 to L12 take the ids 7 to 19 in order of first appearance.
  for (int i = 0; i < 13; ++i) {
    app->SelectLayerByName("L" + std::to_string(i));
    EXPECT_EQ(app->CurrentImportLayer(), 7 + i);
  }
  app->SelectLayerByName("L13");  // the fourteenth distinct name
  EXPECT_EQ(app->CurrentImportLayer(), 20);
  app->SelectLayerByName("L14");
  EXPECT_EQ(app->CurrentImportLayer(), 20);
  app->SelectLayerByName("L3");  // a repeated name keeps its id
  EXPECT_EQ(app->CurrentImportLayer(), 10);

  Handle(DVDrill) drill = app->CreateDrill(5, 0);
  // L3 was selected last, so the contour gets id 10, whose index in the table is 3.
  EXPECT_EQ(drill->m_nLayerId, 10);
  EXPECT_EQ(drill->m_nLayerIndex, app->LayerTable().FindProcessLayer(10)->nIndex);

  app->ResetLayerAssignment();
  // L13 fell to the default 20 before; after the reset it is the first name again and takes 7.
  app->SelectLayerByName("L13");
  EXPECT_EQ(app->CurrentImportLayer(), 7) << "a new job forgets the names";
}

TEST_F(AppTest, ManualAssignmentUsesTheTableOrItsDefault) {
  Settings().LayerMapMode = 1;
  Settings().ManualMapDefLayerType = 43;
  Settings().LayerMap = std::map<std::string, int>{{"TOP", 12}};
  app->SelectLayerByName("TOP");
  EXPECT_EQ(app->CurrentImportLayer(), 12);
  app->SelectLayerByName("top");  // names compare with case
  EXPECT_EQ(app->CurrentImportLayer(), 43);
}

TEST_F(AppTest, NoAssignmentLeavesContoursOnTheFirstLayer) {
  Settings().LayerMapMode = 2;
  app->SelectLayerByName("TOP");
  EXPECT_EQ(app->CurrentImportLayer(), 7);
  Handle(DVDrill) drill = app->CreateDrill(5, 0);
  // A contour made without the app supplies the expected layer id, so the test does not fix its
  // number.
  Handle(DVDrill) plain = new DVDrillDUZ();
  EXPECT_EQ(drill->m_nLayerId, plain->m_nLayerId) << "the contour keeps the layer it was made with";
  EXPECT_TRUE(app->CreateDrill3D(8).IsNull());
}

TEST_F(AppTest, DestructionGivesTheCamServicesBack) {
  app.reset();
  EXPECT_EQ(CamServices::Layers().Count(), 17) << "the default table again";
  EXPECT_EQ(CCorvaneApp::Instance(), nullptr);
}

TEST_F(AppTest, LayerParametersComeFromTheProgramFileOrTheJobFile) {
  CLayerParaTable program(dir.Path().string());
  program.m_layers[1].Power = 42.5;
  program.m_strCurGlobalLayerParaName = "Glass";
  ASSERT_EQ(program.Save(), 1);
  CLayerParaTable job(dir.Path().string());
  // Different powers and set names show which of the two files a load has read.
  job.m_layers[1].Power = 7;
  job.m_strCurGlobalLayerParaName = "Job set";
  const std::string jobFile = (dir / "p1.ini").string();
  ASSERT_EQ(job.SaveFile(jobFile), 1);

  ASSERT_EQ(app->LoadLayerParameters(), 1);
  EXPECT_DOUBLE_EQ(app->LayerParaTable().m_layers[1].Power, 42.5);
  EXPECT_EQ(app->LayerParaTable().m_strCurGlobalLayerParaName, "Glass");

  ASSERT_EQ(app->LoadLayerParameters(jobFile), 1);
  EXPECT_DOUBLE_EQ(app->LayerParaTable().m_layers[1].Power, 7);
  EXPECT_EQ(app->LayerParaTable().FilePath(), jobFile) << "a later save goes back to the job's file";

  // Without a job file the program's file holds again.
  ASSERT_EQ(app->LoadLayerParameters(), 1);
  EXPECT_EQ(app->LayerParaTable().m_strCurGlobalLayerParaName, "Glass");
  EXPECT_EQ(app->LayerParaTable().FilePath(), (dir / "LayerPara.ini").string());
}

TEST_F(AppTest, MissingLayerParameterFileGivesTheDefaults) {
  CLayerParaTable defaults((dir / "nowhere").string());
  // Loading from a folder without the file still returns 1 and leaves the default values.
  ASSERT_EQ(defaults.Load(), 1);
  CLayerParaTable stored(dir.Path().string());
  stored.m_layers[3].Power = 99;
  stored.m_strCurGlobalLayerParaName = "Steel";
  ASSERT_EQ(stored.Save(), 1);
  // Fills the app's table with stored values first, so that the load of the missing file has
  // something to replace.
  ASSERT_EQ(app->LoadLayerParameters(), 1);
  ASSERT_EQ(app->LayerParaTable().m_strCurGlobalLayerParaName, "Steel");

  // A job whose file is gone: the values of the previous file must not linger.
  EXPECT_EQ(app->LoadLayerParameters((dir / "gone.ini").string()), 1);
  EXPECT_EQ(app->LayerParaTable().m_strCurGlobalLayerParaName, "默认参数");
  // Comparing the formatted text covers more of the table than the set name alone.
  EXPECT_EQ(app->LayerParaTable().FormatFile(), defaults.FormatFile());
}

TEST(ControllerVersion, AnswersGiveFirmwareFeatureAndSerial) {
  struct TCase {
    const char* answer;
    int firmware;
    int feature;
    // The serial keeps its "SN:" prefix and ends at the blank: "SN:A123 ok" gives "SN:A123".
    // Without a serial in the answer it is "1".
    const char* serial;
  } cases[] = {
      {"VER [V20800-2] MCC:20231012 SN:A123 ok", 20231012, 1, "SN:A123"},
      {"VER [V20000-2] MCC:20200101", 20200101, 0, "1"},
      {"VER MCC:20231012 SN:A123", 0, 0, "1"},  // without "[" nothing is read
      {"[V20800", 0, 1, "1"},
      {"", 0, 0, "1"},
  };
  for (const TCase& c : cases) {
    // Starting at -1 shows that the parser assigns both numbers even for an empty answer, where 0
    // is expected.
    int firmware = -1, feature = -1;
    std::string serial;
    ParseControllerVersion(c.answer, firmware, feature, serial);
    EXPECT_EQ(firmware, c.firmware) << c.answer;
    EXPECT_EQ(feature, c.feature) << c.answer;
    EXPECT_EQ(serial, c.serial) << c.answer;
  }
}

}  // namespace
