#include "engine/view/grid_list.h"

#include <gtest/gtest.h>

#include <optional>

#include <QApplication>
#include <QComboBox>
#include <QAbstractItemView>
#include <QImage>
#include <QLineEdit>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "engine/view/view_test_support.h"

namespace {

// A row of a name and a number, as the dialogs' rows are.
class NameRow : public CQvTRow {
 public:
  NameRow(std::u16string n, int v) : name(std::move(n)), value(v) {}
  std::u16string GetText(CQvGridCtrl&, int id) const override {
    if (id == 1) return name;
    const std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
  }
  void SetText(CQvGridCtrl&, int id, const std::u16string& text) override {
    ++sets;
    if (id == 1) name = text;
  }
  int Compare(const CQvTRow& other, int id, bool asc) const override {
    const auto& o = static_cast<const NameRow&>(other);
    const int c = id == 1 ? name.compare(o.name) : (value > o.value) - (value < o.value);
    return asc ? c : -c;
  }
  std::u16string name;
  int value;
  int sets = 0;
};

class GridListTest : public ::testing::Test {
 protected:
  void SetUp() override { TestApp(); }
  NameRow* Add(const char16_t* name, int v, bool readOnly = false) {
    auto row = std::make_unique<NameRow>(name, v);
    row->readOnly = readOnly;
    NameRow* r = row.get();
    grid.AddRow(std::move(row));
    return r;
  }
  std::vector<std::u16string> Shown() {
    std::vector<std::u16string> out;
    for (int i = 0; i < grid.DisplayCount(); ++i) out.push_back(static_cast<NameRow*>(grid.GetRow(i))->name);
    return out;
  }
  QPoint Cell(int row, int column) const { return {column * 100 + 20, 20 + row * 18 + 9}; }

  CQvGridCtrl grid;
};

TEST_F(GridListTest, ColumnsAreLimitedAndKindsChecked) {
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(grid.AddColumn(i, u"c", 10, i % 4, false));
  EXPECT_FALSE(grid.AddColumn(100, u"c", 10, 0, false)) << "a 101st column";
  grid.RemoveAllColumns();
  EXPECT_FALSE(grid.AddColumn(1, u"c", 10, 4, false));
  EXPECT_TRUE(grid.AddColumn(1, u"c", 10, 0x102, false));
  grid.GetColumn(0)->SetKind(5);
  EXPECT_EQ(grid.GetColumn(0)->kind, 0x102);
  EXPECT_EQ(grid.GetColumn(1), nullptr);
}

TEST_F(GridListTest, SortingFollowsTheHeaderAndKeepsTheOrderWithoutASortColumn) {
  grid.AddColumn(1, u"Name", 100, CQvGridColumn::kLeft, true);
  grid.AddColumn(2, u"Value", 100, CQvGridColumn::kRight, false);
  grid.Refill();
  EXPECT_EQ(grid.DisplayCount(), 0);
  EXPECT_TRUE(grid.OnHeaderClick(0)) << "an empty grid sorts without harm";
  grid.SetSortColumn(-1);
  CQvGridCtrl plain;
  plain.AddColumn(1, u"Name", 100, 0, false);
  for (const char16_t* n : {u"b", u"c", u"a"}) plain.AddRow(std::make_unique<NameRow>(n, 0));
  plain.Refill();
  EXPECT_EQ(plain.GetSortColumnId(), 0);
  EXPECT_FALSE(plain.OnHeaderClick(0)) << "the column does not sort";
  EXPECT_EQ(static_cast<NameRow*>(plain.GetRow(0))->name, u"b");

  Add(u"b", 2);
  Add(u"c", 1);
  Add(u"a", 3);
  grid.Refill();
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  EXPECT_EQ(grid.GetSortColumnId(), 1);
  EXPECT_TRUE(grid.OnHeaderClick(0));
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"c", u"b", u"a"}));
  grid.SetSortColumn(1);
  grid.Refill();
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"c", u"b", u"a"}));
}

TEST_F(GridListTest, AnOperatorMarksSelectsAndEditsWithMouseAndKeys) {
  grid.AddColumn(1, u"Name", 100, CQvGridColumn::kLeft, true);
  grid.AddColumn(2, u"Value", 100, CQvGridColumn::kRight, false);
  NameRow* a = Add(u"a", 1);
  NameRow* b = Add(u"b", 2, true);
  NameRow* c = Add(u"c", 3);
  NameRow* d = Add(u"d", 4);
  grid.Refill();
  int selChanges = 0;
  grid.onSelChange = [&](CQvGridCtrl&, CQvTRow*) { ++selChanges; };
  grid.onDblClick = [](CQvGridCtrl&, CQvTRow*, int, bool& start) { start = true; };
  std::unique_ptr<QWidget> w(grid.CreateWidget(nullptr));
  w->resize(300, 200);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));

  QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, Cell(0, 0));
  EXPECT_EQ(grid.CurrentRow(), a);
  EXPECT_TRUE(a->marked);
  EXPECT_EQ(selChanges, 1);
  // Ctrl+click marks without moving the current row.
  QTest::mouseClick(w.get(), Qt::LeftButton, Qt::ControlModifier, Cell(2, 0));
  EXPECT_EQ(grid.CurrentRow(), a);
  EXPECT_TRUE(c->marked);
  EXPECT_EQ(selChanges, 1);
  // Shift+click marks the range up to the current row.
  QTest::mouseClick(w.get(), Qt::LeftButton, Qt::ShiftModifier, Cell(3, 1));
  EXPECT_TRUE(a->marked && b->marked && c->marked && d->marked);
  EXPECT_EQ(grid.CurrentRow(), d);
  // A plain click unmarks the others.
  QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, Cell(1, 0));
  EXPECT_TRUE(b->marked);
  EXPECT_FALSE(a->marked || c->marked || d->marked);
  // A read-only row can be selected and marked but opens no editor.
  QTest::mouseDClick(w.get(), Qt::LeftButton, Qt::NoModifier, Cell(1, 0));
  EXPECT_FALSE(grid.IsEditOpen());
  QTest::keyClick(w.get(), Qt::Key_Return);
  EXPECT_FALSE(grid.IsEditOpen());

  // Enter on an editable row opens the edit box; typing and Enter commit.
  QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, Cell(2, 0));
  QTest::keyClick(w.get(), Qt::Key_Return);
  ASSERT_TRUE(grid.IsEditOpen());
  auto* edit = w->findChild<QLineEdit*>(QStringLiteral("102"));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), QStringLiteral("c"));
  QTest::keyClicks(edit, QStringLiteral("cc"));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_FALSE(grid.IsEditOpen());
  EXPECT_EQ(c->name, u"cc");
  // Esc leaves the cell as it was; Up commits and selects the row before in data order.
  QTest::keyClick(w.get(), Qt::Key_Return);
  edit = w->findChild<QLineEdit*>(QStringLiteral("102"));
  ASSERT_NE(edit, nullptr);
  QTest::keyClicks(edit, QStringLiteral("zz"));
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(c->name, u"cc");
  QTest::keyClick(w.get(), Qt::Key_Return);
  edit = w->findChild<QLineEdit*>(QStringLiteral("102"));
  ASSERT_NE(edit, nullptr);
  QTest::keyClicks(edit, QStringLiteral("x"));
  QTest::keyClick(edit, Qt::Key_Up);
  EXPECT_EQ(c->name, u"x");
  EXPECT_EQ(grid.CurrentRow(), b);
  // Up on the first row of the data commits and leaves the selection.
  QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, Cell(0, 0));
  QTest::keyClick(w.get(), Qt::Key_Return);
  edit = w->findChild<QLineEdit*>(QStringLiteral("102"));
  ASSERT_NE(edit, nullptr);
  QTest::keyClick(edit, Qt::Key_Up);
  EXPECT_EQ(grid.CurrentRow(), a);
  EXPECT_EQ(a->sets, 1);
  // Ctrl+A marks every row; Delete hands the row over after the grid forgot it.
  QTest::keyClick(w.get(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(a->marked && b->marked && c->marked && d->marked);
  CQvTRow* deleted = nullptr;
  grid.onDelete = [&](CQvGridCtrl& g, CQvTRow* r) {
    deleted = r;
    EXPECT_EQ(g.CurrentRow(), nullptr);
  };
  QTest::keyClick(w.get(), Qt::Key_Delete);
  EXPECT_EQ(deleted, a);
  w.reset();
}

// Delete makes the grid forget its current row, yet the row keeps its selected
// look and the list's focus: the next move goes on from it, and a click on it
// makes it current again without touching the marks.
TEST_F(GridListTest, DeleteForgetsTheCurrentRowButNotTheSelectedOne) {
  grid.AddColumn(1, u"Name", 100, CQvGridColumn::kLeft, false);
  grid.AddColumn(2, u"Value", 100, CQvGridColumn::kRight, false);
  std::vector<NameRow*> rows;
  for (int i = 0; i < 6; ++i) rows.push_back(Add(std::u16string(1, char16_t(u'a' + i)).c_str(), i));
  grid.Refill();
  std::vector<CQvTRow*> selections;
  grid.onSelChange = [&](CQvGridCtrl&, CQvTRow* r) { selections.push_back(r); };
  std::unique_ptr<QWidget> w(grid.CreateWidget(nullptr));
  w->resize(300, 200);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  auto backOf = [&](int row) { return w->grab().toImage().pixelColor(Cell(row, 1) + QPoint(40, 0)); };
  const QColor selectedBack(0x0A, 0x24, 0x6A);

  QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, Cell(2, 0));
  QTest::qWait(qApp->doubleClickInterval() + 50);  // the next click is a click of its own
  ASSERT_EQ(grid.CurrentRow(), rows[2]);
  selections.clear();
  for (const bool withCallback : {false, true}) {
    SCOPED_TRACE(withCallback);
    CQvTRow* handed = nullptr;
    grid.onDelete = nullptr;
    if (withCallback) grid.onDelete = [&](CQvGridCtrl&, CQvTRow* r) { handed = r; };
    QTest::keyClick(w.get(), Qt::Key_Delete);
    EXPECT_EQ(grid.CurrentRow(), nullptr);
    EXPECT_EQ(grid.FocusedRow(), rows[2]);
    EXPECT_EQ(backOf(2), selectedBack);
    if (withCallback) {
      EXPECT_EQ(handed, rows[2]);
    }
    // A click on the row shown selected makes it current again.
    QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, Cell(2, 0));
    QTest::qWait(qApp->doubleClickInterval() + 50);
    EXPECT_EQ(grid.CurrentRow(), rows[2]);
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0], rows[2]);
    selections.clear();
  }
  grid.onDelete = nullptr;
  // Delete, then the keys: Down goes on from the row, Shift+Down marks from it.
  QTest::keyClick(w.get(), Qt::Key_Delete);
  QTest::keyClick(w.get(), Qt::Key_Down);
  EXPECT_EQ(grid.CurrentRow(), rows[3]);
  EXPECT_EQ(backOf(2), QColor(Qt::white));
  QTest::keyClick(w.get(), Qt::Key_Delete);
  QTest::keyClick(w.get(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(grid.CurrentRow(), rows[4]);
  EXPECT_TRUE(rows[3]->marked && rows[4]->marked);
  EXPECT_FALSE(rows[2]->marked || rows[5]->marked);
  // Clearing the grid forgets the selected row too.
  QTest::keyClick(w.get(), Qt::Key_Delete);
  grid.Clear();
  EXPECT_EQ(grid.FocusedRow(), nullptr);
  w.reset();
}

// The edit box closes by itself, keeping the cell as it was, once it has lost the
// focus or its cell has moved (the rows scrolled); the rows beyond the window's
// height are reached by scrolling, and a row made current is scrolled into view.
TEST_F(GridListTest, AnEditBoxThatLostTheFocusOrItsCellClosesWithoutCommitting) {
  grid.AddColumn(1, u"Name", 100, CQvGridColumn::kLeft, false);
  std::vector<NameRow*> rows;
  for (int i = 0; i < 30; ++i) rows.push_back(Add(std::u16string(1, char16_t(u'a' + i % 26)).c_str(), i));
  grid.Refill();
  QWidget frame;
  frame.resize(300, 220);
  QWidget* w = grid.CreateWidget(&frame);
  w->setGeometry(0, 0, 300, 200);
  auto* other = new QLineEdit(&frame);
  other->setGeometry(0, 200, 300, 20);
  frame.show();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  auto editor = [&] { return w->findChild<QLineEdit*>(QStringLiteral("102")); };

  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, Cell(1, 0));
  QTest::keyClick(w, Qt::Key_Return);
  ASSERT_TRUE(grid.IsEditOpen());
  ASSERT_NE(editor(), nullptr);
  QTest::keyClicks(editor(), QStringLiteral("zz"));
  other->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !grid.IsEditOpen(); }));
  EXPECT_EQ(rows[1]->name, u"b");
  EXPECT_EQ(rows[1]->sets, 0);

  // Scrolled while editing: the cell moved away, the editor goes.
  w->setFocus();
  QTest::keyClick(w, Qt::Key_Return);
  ASSERT_TRUE(grid.IsEditOpen());
  QTest::keyClicks(editor(), QStringLiteral("yy"));
  QWheelEvent wheel(QPointF(50, 100), w->mapToGlobal(QPointF(50, 100)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &wheel);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !grid.IsEditOpen(); }));
  EXPECT_EQ(rows[1]->sets, 0);
  // Three rows scrolled: a click at the top row's place hits the fourth row.
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, Cell(0, 0));
  EXPECT_EQ(grid.CurrentRow(), rows[3]);
  // A row far down made current comes into view, and clicks find it there.
  ASSERT_TRUE(grid.SelectRow(rows[29]));
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, Cell(9, 0));  // ten lines of 18 below the header
  EXPECT_EQ(grid.CurrentRow(), rows[29]) << "the last row on the last line shown";
  // Up and Down not taken by the owner move the current row, which alone is marked.
  QTest::keyClick(w, Qt::Key_Up);
  EXPECT_EQ(grid.CurrentRow(), rows[28]);
  EXPECT_TRUE(rows[28]->marked);
  EXPECT_FALSE(rows[29]->marked);
  grid.onNavKey = [](CQvGridCtrl&, CQvTRow*, int, int key) { return key == Qt::Key_Down; };
  QTest::keyClick(w, Qt::Key_Down);
  EXPECT_EQ(grid.CurrentRow(), rows[28]) << "the owner took Down";
}

TEST_F(GridListTest, AListColumnChoosesOneEntryAndHandsBackTheFocus) {
  grid.AddColumn(1, u"Name", 100, CQvGridColumn::kLeft, false);
  grid.AddColumn(2, u"Colour", 100, CQvGridColumn::kList, false);
  NameRow* a = Add(u"a", 1);
  Add(u"b", 2, true);
  grid.Refill();
  grid.onListCount = [](CQvGridCtrl&, int, int& n) { n = 3; };
  grid.onListItem = [](CQvGridCtrl&, CQvTRow* r, int, int i, std::int64_t& v, bool& current) {
    v = 100 + i;
    current = i == static_cast<NameRow*>(r)->value;
  };
  std::vector<std::pair<int, std::int64_t>> chosen;
  grid.onListChosen = [&](CQvGridCtrl&, CQvTRow* r, int id, std::int64_t v) {
    EXPECT_EQ(r, a);
    chosen.emplace_back(id, v);
  };
  std::unique_ptr<QWidget> w(grid.CreateWidget(nullptr));
  w->resize(300, 200);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, Cell(0, 1));  // selects the row, opens its list
  ASSERT_TRUE(grid.IsListOpen());
  auto* box = w->findChild<QComboBox*>(QStringLiteral("103"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->count(), 3);
  EXPECT_EQ(box->currentIndex(), 1);
  QTest::keyClick(box, Qt::Key_Down);
  QCoreApplication::processEvents();
  EXPECT_EQ(chosen, (std::vector<std::pair<int, std::int64_t>>{{2, 102}}));
  EXPECT_FALSE(grid.IsListOpen());
  EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("103")), nullptr);
  EXPECT_TRUE(w->isEnabled());
  // Esc closes the list without a choice; a read-only row opens none.
  QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, Cell(0, 1));
  box = w->findChild<QComboBox*>(QStringLiteral("103"));
  ASSERT_NE(box, nullptr);
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_FALSE(grid.IsListOpen());
  EXPECT_EQ(chosen.size(), 1u);
  // Enter on the list that is not dropped down chooses its current entry.
  QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, Cell(0, 1));
  box = w->findChild<QComboBox*>(QStringLiteral("103"));
  ASSERT_NE(box, nullptr);
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_FALSE(grid.IsListOpen());
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen.back(), (std::pair<int, std::int64_t>{2, 101}));
  QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, Cell(1, 1));
  EXPECT_FALSE(grid.IsListOpen());
  EXPECT_EQ(chosen.size(), 2u);
  w.reset();
}

TEST_F(GridListTest, OwnerDrawnCellsAndListEntriesArePaintedByTheOwner) {
  grid.AddColumn(1, u"Name", 100, CQvGridColumn::kLeft, false);
  grid.AddColumn(2, u"Colour", 100, CQvGridColumn::kOwnerDrawn, false);
  grid.AddColumn(3, u"Style", 100, CQvGridColumn::kList, false);
  NameRow* a = Add(u"a", 0);
  NameRow* b = Add(u"b", 1);
  grid.Refill();
  std::vector<std::pair<CQvTRow*, int>> drawn;
  QRect lastInner;
  grid.onDrawCell = [&](QPainter& p, const QRect& inner, CQvGridCtrl&, CQvTRow* r, int id) {
    drawn.emplace_back(r, id);
    lastInner = inner;
    // Painting past the cell must not reach the neighbours.
    p.fillRect(inner.adjusted(-20, -20, 20, 20), r == b ? Qt::red : Qt::green);
  };
  std::unique_ptr<QWidget> w(grid.CreateWidget(nullptr));
  w->resize(300, 200);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  drawn.clear();
  const QImage image = w->grab().toImage();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0], std::make_pair(static_cast<CQvTRow*>(a), 2));
  EXPECT_EQ(drawn[1], std::make_pair(static_cast<CQvTRow*>(b), 2));
  EXPECT_EQ(lastInner, QRect(101, 20 + 18 + 1, 98, 16)) << "the cell shrunk by one pixel";
  EXPECT_EQ(image.pixelColor(Cell(1, 1)), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(Cell(0, 1)), QColor(Qt::green));
  EXPECT_NE(image.pixelColor(Cell(1, 2)), QColor(Qt::red)) << "clipped to its cell";
  EXPECT_NE(image.pixelColor(QPoint(150, 20 + 18 + 1)), QColor(Qt::green)) << "clipped to its row";

  grid.onListCount = [](CQvGridCtrl&, int, int& n) { n = 3; };
  grid.onListItem = [](CQvGridCtrl&, CQvTRow*, int, int i, std::int64_t& v, bool& current) {
    v = 10 * i;
    current = i == 2;
  };
  std::vector<std::tuple<CQvTRow*, int, std::int64_t, bool>> entries;
  grid.onListItemDraw = [&](CQvGridCtrl&, CQvTRow* current, int id, std::int64_t v, QPainter&, const QRect& r,
                            bool selected) {
    EXPECT_EQ(r.height(), 15);
    entries.emplace_back(current, id, v, selected);
  };
  QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, Cell(0, 2));
  auto* box = w->findChild<QComboBox*>(QStringLiteral("103"));
  ASSERT_NE(box, nullptr);
  box->showPopup();
  entries.clear();
  box->view()->grab();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], std::make_tuple(static_cast<CQvTRow*>(a), 3, std::int64_t{0}, false));
  EXPECT_EQ(entries[2], std::make_tuple(static_cast<CQvTRow*>(a), 3, std::int64_t{20}, true)) << "the current entry";
  grid.CloseList();
  w.reset();
}

TEST_F(GridListTest, ARowIsDraggedOntoTheDropTargetOnly) {
  grid.AddColumn(1, u"Name", 100, CQvGridColumn::kLeft, false);
  Add(u"a", 0);
  NameRow* b = Add(u"b", 1);
  grid.Refill();
  EXPECT_FALSE(grid.BeginDrag(1)) << "no drop target, no dragging";

  QWidget window;
  window.resize(400, 200);
  QWidget* list = grid.CreateWidget(&window);
  list->setGeometry(0, 0, 200, 200);
  auto* target = new QWidget(&window);
  target->setGeometry(250, 0, 150, 200);
  std::vector<std::pair<std::int64_t, std::u16string>> calls;
  bool accept = true;
  grid.SetDragTarget(
      target,
      [&](CQvGridCtrl& g, std::uint64_t param, std::int64_t& value) {
        EXPECT_EQ(param, 77u);
        calls.emplace_back(value, static_cast<NameRow*>(g.DraggedRow())->name);
        if (value == 5) value = accept ? 1 : 0;
      },
      77, 5);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  const QPoint overTarget = list->mapFromGlobal(target->mapToGlobal(QPoint(40, 40)));
  QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, Cell(1, 0));
  QTest::mouseMove(list, Cell(1, 0) + QPoint(30, 0));  // still over the list: a query only over the target
  EXPECT_TRUE(grid.IsDragging());
  EXPECT_EQ(grid.DraggedRow(), b);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(list->cursor().shape(), Qt::ForbiddenCursor);
  QTest::mouseMove(list, overTarget);
  EXPECT_EQ(list->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, overTarget);
  EXPECT_FALSE(grid.IsDragging());
  EXPECT_EQ(calls, (std::vector<std::pair<std::int64_t, std::u16string>>{{5, u"b"}, {6, u"b"}}))
      << "a query, then the drop with the query code + 1";

  // A refusing target keeps the no-drop cursor; a release off the target drops nothing.
  calls.clear();
  accept = false;
  QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, Cell(0, 0));
  QTest::mouseMove(list, Cell(0, 0) + QPoint(30, 0));
  QTest::mouseMove(list, overTarget);
  EXPECT_EQ(list->cursor().shape(), Qt::ForbiddenCursor);
  QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, Cell(0, 0));
  EXPECT_EQ(calls, (std::vector<std::pair<std::int64_t, std::u16string>>{{5, u"a"}}));

  // Rows deleted or a target destroyed mid-drag leave nothing dangling.
  ASSERT_TRUE(grid.BeginDrag(0));
  grid.Clear();
  EXPECT_FALSE(grid.IsDragging());
  Add(u"c", 2);
  grid.Refill();
  ASSERT_TRUE(grid.BeginDrag(0));
  delete target;
  EXPECT_FALSE(grid.IsDragging());
  EXPECT_EQ(grid.DropTarget(), nullptr);
  EXPECT_FALSE(grid.BeginDrag(0));
}


// The marks follow the current row however it becomes current; a click on the row
// that is current already leaves them, and the keys move as the list's own keys do.
TEST_F(GridListTest, MarksFollowTheFocusAndTheKeysMoveByRowsPagesAndEnds) {
  grid.AddColumn(1, u"Name", 100, CQvGridColumn::kLeft, false);
  std::vector<NameRow*> rows;
  for (int i = 0; i < 30; ++i) rows.push_back(Add(std::u16string(1, char16_t(u'a' + i % 26)).c_str(), i));
  grid.Refill();
  grid.onClick = [](CQvGridCtrl&, CQvTRow*, int, bool& start) { start = true; };
  std::unique_ptr<QWidget> w(grid.CreateWidget(nullptr));
  w->resize(300, 200);  // ten rows shown
  w->show();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  auto marked = [&] {
    std::vector<int> out;
    for (int i = 0; i < 30; ++i)
      if (rows[static_cast<std::size_t>(i)]->marked) out.push_back(i);
    return out;
  };
  auto edit = [&] { return w->findChild<QLineEdit*>(QStringLiteral("102")); };

  QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, Cell(1, 0));
  ASSERT_NE(edit(), nullptr);
  QTest::keyClick(edit(), Qt::Key_Escape);
  QTest::mouseClick(w.get(), Qt::LeftButton, Qt::ControlModifier, Cell(3, 0));
  EXPECT_EQ(marked(), (std::vector<int>{1, 3}));
  // A plain click on the current row opens its editor and keeps the Ctrl marks.
  QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, Cell(1, 0));
  EXPECT_EQ(marked(), (std::vector<int>{1, 3}));
  ASSERT_NE(edit(), nullptr);
  // Tab keeps the editor open with the typed text.
  QTest::keyClicks(edit(), QStringLiteral("q"));
  QTest::keyClick(edit(), Qt::Key_Tab);
  ASSERT_TRUE(grid.IsEditOpen());
  ASSERT_NE(edit(), nullptr);
  EXPECT_EQ(edit()->text(), QStringLiteral("q"));
  EXPECT_EQ(QApplication::focusWidget(), edit()) << "the focus stays in the edit box";
  // Down commits and moves: the row left behind is unmarked, the new one marked.
  QTest::keyClick(edit(), Qt::Key_Down);
  EXPECT_EQ(rows[1]->name, u"q");
  EXPECT_EQ(grid.CurrentRow(), rows[2]);
  EXPECT_EQ(marked(), (std::vector<int>{2}));
  // A row made current by the owner is the one marked.
  ASSERT_TRUE(grid.SelectRow(rows[5]));
  EXPECT_EQ(marked(), (std::vector<int>{5}));

  // Page Down moves by the rows shown less one, Shift+Down extends the marks,
  // Ctrl+Down moves without touching them, Home and End go to the ends.
  w->setFocus();
  QTest::keyClick(w.get(), Qt::Key_PageDown);
  EXPECT_EQ(grid.CurrentIndex(), 14);
  QTest::keyClick(w.get(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(marked(), (std::vector<int>{14, 15}));
  QTest::keyClick(w.get(), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(grid.CurrentIndex(), 16);
  EXPECT_EQ(marked(), (std::vector<int>{14, 15}));
  QTest::keyClick(w.get(), Qt::Key_End);
  EXPECT_EQ(grid.CurrentIndex(), 29);
  EXPECT_EQ(marked(), (std::vector<int>{29}));
  QTest::keyClick(w.get(), Qt::Key_PageUp);
  EXPECT_EQ(grid.CurrentIndex(), 20);
  QTest::keyClick(w.get(), Qt::Key_Home);
  EXPECT_EQ(grid.CurrentIndex(), 0);

  // Scrolled away from the current row, a click below the rows brings it back.
  grid.Clear();
  for (int i = 0; i < 12; ++i) Add(u"r", i);
  grid.Refill();
  w->resize(300, 210);  // ten whole rows and a strip below them
  ASSERT_TRUE(grid.SelectRow(grid.GetRow(0)));
  QWheelEvent wheel(QPointF(50, 100), w->mapToGlobal(QPointF(50, 100)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w.get(), &wheel);  // two rows scrolled out
  QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 205));
  EXPECT_EQ(grid.CurrentIndex(), 0);
  QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, Cell(0, 0));
  EXPECT_EQ(grid.CurrentIndex(), 0) << "the current row came back into view";
  w.reset();
}

// Columns wider than the window are reached with the horizontal bar; a header
// divider drag sizes the column left of it, and clicks land on the columns shown.
TEST_F(GridListTest, HeaderDividersSizeColumnsAndWideColumnsScroll) {
  for (int c = 0; c < 5; ++c) grid.AddColumn(c + 1, u"C", 100, CQvGridColumn::kLeft, true);
  Add(u"a", 1);
  Add(u"b", 2);
  grid.Refill();
  std::unique_ptr<QWidget> w(grid.CreateWidget(nullptr));
  w->resize(300, 200);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  auto* bar = w->findChild<QScrollBar*>(QStringLiteral("hscroll"));
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->maximum(), 200);

  // The divider after the first column, dragged 50 pixels right.
  QTest::mousePress(w.get(), Qt::LeftButton, {}, QPoint(101, 10));
  QMouseEvent move(QEvent::MouseMove, QPointF(151, 10), w->mapToGlobal(QPointF(151, 10)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &move);
  QTest::mouseRelease(w.get(), Qt::LeftButton, {}, QPoint(151, 10));
  EXPECT_EQ(grid.GetColumn(0)->width, 150);
  EXPECT_EQ(grid.SortColumnIndex(), -1) << "a divider drag does not sort";
  EXPECT_EQ(bar->maximum(), 250);
  // Away from a divider the header still sorts.
  QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(60, 10));
  EXPECT_EQ(grid.SortColumnIndex(), 0);

  bar->setValue(bar->maximum());
  int clicked = -1;
  grid.onClick = [&](CQvGridCtrl&, CQvTRow*, int id, bool&) { clicked = id; };
  QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(250, 20 + 9));
  EXPECT_EQ(clicked, 5) << "the last column is shown at the right edge";
  EXPECT_EQ(grid.CurrentColumn(), 4);
  w.reset();
}

}  // namespace

namespace {

// Where the header of the sort column shows the 8 x 8 arrow: the start of its row
// of seven black pixels and whether the grey tip is above (up) or below it; none
// when the header holds no such arrow.
std::optional<std::pair<QPoint, bool>> FindSortArrow(const QImage& shot, int left, int right) {
  auto black = [&](int x, int y) { return shot.pixelColor(x, y) == QColor(Qt::black); };
  auto grey = [&](int x, int y) { return shot.pixelColor(x, y) == QColor(0x80, 0x80, 0x80); };
  for (int y = 0; y < 20; ++y)
    for (int x = left; x + 7 < right; ++x) {
      bool run = !black(x - 1, y) && !black(x + 7, y);
      for (int i = 0; i < 7 && run; ++i) run = black(x + i, y);
      if (!run) continue;
      if (y >= 7 && grey(x + 3, y - 7) && black(x + 3, y - 6)) return std::make_pair(QPoint(x, y), true);
      if (y + 7 < 20 && grey(x + 3, y + 7) && black(x + 3, y + 6)) return std::make_pair(QPoint(x, y), false);
    }
  return std::nullopt;
}

TEST_F(GridListTest, TheSortColumnShowsItsArrowRightOfTheTitle) {
  grid.AddColumn(1, u"Name", 120, CQvGridColumn::kLeft, true);
  grid.AddColumn(2, u"Value", 120, CQvGridColumn::kLeft, true);
  Add(u"a", 1);
  grid.SetSortColumn(0);
  grid.Refill();
  std::unique_ptr<QWidget> w(grid.CreateWidget(nullptr));
  w->resize(300, 100);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  const auto up = FindSortArrow(w->grab().toImage(), 1, 119);
  ASSERT_TRUE(up.has_value());
  EXPECT_TRUE(up->second);
  EXPECT_GT(up->first.x(), 3 + QFontMetrics(w->font()).horizontalAdvance(QStringLiteral("Name")));
  EXPECT_FALSE(FindSortArrow(w->grab().toImage(), 121, 239).has_value());
  QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(60, 10));
  const auto down = FindSortArrow(w->grab().toImage(), 1, 119);
  ASSERT_TRUE(down.has_value());
  EXPECT_FALSE(down->second);
  w.reset();
}

}  // namespace
