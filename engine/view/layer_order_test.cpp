#include "engine/view/layer_order.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>

#include "engine/database/drawing.h"
#include "engine/database/layer_tables.h"
#include "engine/database/undo.h"
#include "engine/view/interaction_test_support.h"

namespace {

class LayerOrderTest : public InteractionTest {
 protected:
  void SetUp() override {
    InteractionTest::SetUp();
    for (const char16_t* name : {u"A", u"B", u"C"}) drawing.Layers().Add(name, 1, nullptr, -3);
  }
  void TearDown() override {
    if (QWidget* w = LayerWindow()) delete w;
    GetEventRec(gx::kEvLayerTable)->proc = nullptr;
    InteractionTest::TearDown();
  }
  std::vector<std::u16string> Names(const GxLayerOrderList& list) const {
    std::vector<std::u16string> out;
    for (const auto& i : list.Items()) out.push_back(i.layer->Name());
    return out;
  }
  GxDbLayer* Layer(const char16_t* name) { return drawing.Layers().Find(name); }
  GxDbLine* LineOn(const char16_t* layer, double y) {
    GxDbLine* l = AddLine({0, y}, {10, y});
    l->SetLayer(Layer(layer));
    return l;
  }
  QPoint RowPoint(int row, int x) const { return {x, row * GxLayerOrderList::kRowHeight + 10}; }
};

TEST_F(LayerOrderTest, DropsReorderOnlyWhenTheLayerReallyMoves) {
  GxLayerOrderList list;
  list.Layout(200);
  list.Rebuild(&drawing);
  ASSERT_EQ(Names(list), (std::vector<std::u16string>{u"0", u"A", u"B", u"C"}));
  struct Case {
    int dragged;
    int row;
  };
  // Its own row or the row just below it: the order differs by 5 only.
  for (const Case c : {Case{1, 1}, Case{1, 2}, Case{3, 3}, Case{3, 4}}) {
    EXPECT_FALSE(list.Drop(&drawing, c.dragged, c.row * 20 + 10, ms)) << c.dragged << " on row " << c.row;
    EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"0", u"A", u"B", u"C"}));
  }
  GxDbLine* onC = LineOn(u"C", 1);
  GxDbLine* onA = LineOn(u"A", 2);
  GxDbLine* on0 = LineOn(u"0", 3);
  // The last layer dropped on the first row: highest draw order, entities re-sorted.
  ASSERT_TRUE(list.Drop(&drawing, 3, 5, ms));
  EXPECT_EQ(Layer(u"C")->drawOrder, 40);
  EXPECT_EQ(Layer(u"0")->drawOrder, 30);
  EXPECT_EQ(Layer(u"B")->drawOrder, 10);
  // The table runs by ascending draw order, and so do the block's entities.
  EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"B", u"A", u"0", u"C"}));
  std::vector<GxDbEntity*> order;
  for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e)) order.push_back(e);
  EXPECT_EQ(order, (std::vector<GxDbEntity*>{onA, on0, onC}));
  EXPECT_FALSE(list.Drop(&drawing, 7, 5, ms)) << "no such item";
  EXPECT_FALSE(list.Drop(nullptr, 1, 5, ms));
}

// The layers' draw orders are saved with them: undo of a drop gives the old ones
// back, redo the new.
TEST_F(LayerOrderTest, UndoOfADropGivesTheLayersTheirDrawOrdersBack) {
  for (const char16_t* name : {u"0", u"A", u"B", u"C"}) Layer(name)->drawOrder = 7;
  GxLayerOrderList list;
  list.Layout(200);
  list.Rebuild(&drawing);
  ASSERT_TRUE(list.Drop(&drawing, 3, 5, ms));
  const std::vector<std::int32_t> dropped = {Layer(u"0")->drawOrder, Layer(u"A")->drawOrder, Layer(u"B")->drawOrder,
                                             Layer(u"C")->drawOrder};
  ASSERT_EQ(dropped, (std::vector<std::int32_t>{30, 20, 10, 40}));
  ASSERT_TRUE(drawing.Undo().Undo());
  for (const char16_t* name : {u"0", u"A", u"B", u"C"}) EXPECT_EQ(Layer(name)->drawOrder, 7);
  ASSERT_TRUE(drawing.Undo().Redo());
  EXPECT_EQ((std::vector<std::int32_t>{Layer(u"0")->drawOrder, Layer(u"A")->drawOrder, Layer(u"B")->drawOrder,
                                       Layer(u"C")->drawOrder}),
            dropped);
}

// A click on a lamp and an isolation are one undo step each; undo of the isolation
// also takes back the table's memory of it, so the next isolation is a new one.
TEST_F(LayerOrderTest, LampAndIsolationAreUndoneAsOneStepEach) {
  GxLayerOrderList list;
  list.Layout(200);
  list.Rebuild(&drawing);
  ASSERT_TRUE(list.ToggleOff(1));
  ASSERT_TRUE(Layer(u"A")->IsOff());
  ASSERT_TRUE(list.Isolate(&drawing, 2));
  EXPECT_EQ(drawing.Layers().Isolated(), Layer(u"B"));
  ASSERT_TRUE(drawing.Undo().Undo());
  EXPECT_EQ(drawing.Layers().Isolated(), nullptr);
  EXPECT_FALSE(Layer(u"0")->IsOff());
  EXPECT_TRUE(Layer(u"A")->IsOff());
  ASSERT_TRUE(drawing.Undo().Undo());
  EXPECT_FALSE(Layer(u"A")->IsOff());
  ASSERT_TRUE(drawing.Undo().Redo());
  ASSERT_TRUE(drawing.Undo().Redo());
  EXPECT_EQ(drawing.Layers().Isolated(), Layer(u"B"));
  EXPECT_TRUE(Layer(u"A")->IsOff());
  EXPECT_FALSE(Layer(u"B")->IsOff());
}

TEST_F(LayerOrderTest, HiddenLayersAreNotListedAndIsolatingTwiceRestores) {
  Layer(u"B")->flags |= 0x80000000u;
  Layer(u"C")->SetOff(true);
  GxLayerOrderList list;
  list.Layout(100);
  list.Rebuild(&drawing);
  EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"0", u"A", u"C"}));
  ASSERT_TRUE(list.Isolate(&drawing, 1));
  EXPECT_TRUE(Layer(u"0")->IsOff());
  EXPECT_FALSE(Layer(u"A")->IsOff());
  EXPECT_TRUE(Layer(u"C")->IsOff());
  ASSERT_TRUE(list.Isolate(&drawing, 1));
  EXPECT_FALSE(Layer(u"0")->IsOff());
  EXPECT_FALSE(Layer(u"A")->IsOff());
  EXPECT_TRUE(Layer(u"C")->IsOff()) << "its own state before the isolation";
  Layer(u"B")->flags &= ~0x80000000u;
}

TEST_F(LayerOrderTest, AScrollBarPageIsFourRows) {
  Show();
  for (int i = 0; i < 40; ++i) {
    const std::u16string name{u'L', static_cast<char16_t>(u'A' + i % 26), static_cast<char16_t>(u'a' + i / 26)};
    drawing.Layers().Add(name, 2, nullptr, -3);
  }
  ASSERT_TRUE(ToggleLayerWindow(*win));
  QWidget* wnd = LayerWindow();
  ASSERT_NE(wnd, nullptr);
  wnd->resize(150, 300);  // 15 rows in sight
  QCoreApplication::processEvents();
  auto* bar = wnd->findChild<QScrollBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(LayerWindowList(), nullptr);
  ASSERT_GT(LayerWindowList()->Items().size(), 20u);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(LayerWindowList()->TopRow(), 4);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(LayerWindowList()->TopRow(), 8);
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(LayerWindowList()->TopRow(), 4);
  EXPECT_TRUE(ToggleLayerWindow(*win) == false);
}

TEST_F(LayerOrderTest, TheWindowOpensFromTheViewCommandAndFollowsClicks) {
  Show();
  gx::Library().layerWindowX = 100000;  // off the screen
  ASSERT_TRUE(ToggleLayerWindow(*win));
  QWidget* wnd = LayerWindow();
  ASSERT_NE(wnd, nullptr);
  if (const QScreen* s = QGuiApplication::primaryScreen()) {
    EXPECT_EQ(gx::Library().layerWindowX, s->geometry().width() - 150 - 2);
  }
  ASSERT_TRUE(QTest::qWaitForWindowExposed(wnd));
  static std::vector<int> props;
  props.clear();
  GetEventRec(gx::kEvLayerTable)->proc = [](GxEvent* e) { props.push_back(e->ints[0]); };
  // Row 2 is layer "B": its icon switches it off, then on again.
  QTest::mouseClick(wnd, Qt::LeftButton, Qt::NoModifier, RowPoint(2, 8));
  EXPECT_TRUE(Layer(u"B")->IsOff());
  EXPECT_EQ(props, std::vector<int>{4115});
  QTest::mouseClick(wnd, Qt::LeftButton, Qt::NoModifier, RowPoint(2, 8));
  EXPECT_FALSE(Layer(u"B")->IsOff());
  // A click on the name starts a drag; released on the first row it moves "B" up.
  QTest::mousePress(wnd, Qt::LeftButton, Qt::NoModifier, RowPoint(2, 60));
  QMouseEvent move(QEvent::MouseMove, QPointF(60, 3), wnd->mapToGlobal(QPointF(60, 3)), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(wnd, &move);
  QTest::mouseRelease(wnd, Qt::LeftButton, Qt::NoModifier, QPoint(60, 3));
  EXPECT_EQ(Layer(u"B")->drawOrder, 40);
  // A layer added elsewhere shows up without being asked.
  drawing.Layers().Add(u"D", 2, nullptr, -3);
  EXPECT_TRUE(QTest::qWaitFor([&] { return LayerWindowList() && LayerWindowList()->Items().size() == 5u; }, 10000));
  ASSERT_NE(LayerWindowList(), nullptr);
  EXPECT_EQ(LayerWindowList()->Items().size(), 5u);

  // Its close box leaves nothing behind; the command opens a new one.
  wnd->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(LayerWindow(), nullptr);
  EXPECT_TRUE(ToggleLayerWindow(*win));
  EXPECT_NE(LayerWindow(), nullptr);
  EXPECT_FALSE(ToggleLayerWindow(*win)) << "the command closes an open window";
  EXPECT_EQ(LayerWindow(), nullptr);
  // The view window going closes it.
  ASSERT_TRUE(ToggleLayerWindow(*win));
  win.reset();
  EXPECT_EQ(LayerWindow(), nullptr);
}

}  // namespace
