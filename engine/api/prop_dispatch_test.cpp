/*
 * Drives the property exports end to end: a gxPropPut call loads the shared register, the
 * dispatcher picks an owner from the handle and the id's range, and a gxPropGet call brings the
 * value back the same way. Nearly every put is followed by a get, so a value that was accepted but
 * not stored, or refused but left in the register, shows up. Window and attribute properties have
 * no real owner here, so those tests install small handlers of their own. The handler table, the
 * object registry and the register outlive a test, so whatever is installed or registered on local
 * objects has to be taken out again before the test ends.
 */
#include "engine/api/prop_dispatch.h"

#include "engine/api/api_test_fixture.h"
#include "engine/api/vextral64.h"
#include "engine/core/engine_log.h"

#include <cmath>

namespace gx::test {
namespace {

using PropDispatchTest = ApiTest;

// Fake window with the window marker after its virtual-table pointer, so the
// dispatcher's check passes for a registered one.
struct FakeWindow {
  virtual ~FakeWindow() = default;
  std::int32_t marker = kMarkWindow;
  std::int32_t zoom = 0;
};

// The dispatcher resolves the handle only to check it and passes on the handle itself, so the
// handler resolves it again to reach the object. Returning 0 leaves the field as DispatchGet
// cleared it.
int WindowGet(void* handle, int id, int type) {
  if (id != 301 || type != kPropInt) return 0;
  PropRegister().intValue = static_cast<FakeWindow*>(ResolveHandle(ObjectKind::kWindow, handle))->zoom;
  return 1;
}

int WindowPut(void* handle, int id, int type) {
  if (id != 301 || type != kPropInt) return 0;
  static_cast<FakeWindow*>(ResolveHandle(ObjectKind::kWindow, handle))->zoom = PropRegister().intValue;
  return 1;
}

TEST_F(PropDispatchTest, EachRangeReachesItsOwnerOnlyThroughItsHandleKind) {
  FakeWindow window;
  RegisterObject(ObjectKind::kWindow, &window);
  SetPropHandlers(PropOwner::kWindow, WindowGet, WindowPut);
  GXHANDLE event = gxEventSetProc(105, nullptr, 0, nullptr);

  // An accepted row must read back the very value it put; a refused row must read back 0.
  struct Case {
    const char* what;
    GXHANDLE handle;
    int id;
    int value;
    bool accepted;
  };
  // Several rows use an id that is valid with a handle of the wrong kind, so the range alone is
  // not enough to get through. Id 10050 is turned down by the put dispatcher itself, 20000 falls
  // through the ranges to the final 0, and the null handle sends 64 to the library settings.
  const Case ints[] = {
      {"drawing colour 7 on a drawing", gx::HandleOf(drawing.get()), 3033, 0x123456, true},
      {"drawing id on an entity", gx::HandleOf(circle), 3033, 1, false},
      {"drawing id on a layer", gx::HandleOf(layer), 3033, 1, false},
      {"record order on a layer", gx::HandleOf(layer), 4012, 9, true},
      {"record order on a block", gx::HandleOf(model), 4012, 4, true},
      {"record id on an entity", gx::HandleOf(circle), 4500, 1, false},
      {"record order on a drawing", gx::HandleOf(drawing.get()), 4012, 1, false},
      {"entity colour on an entity", gx::HandleOf(circle), 5003, 5, true},
      {"entity colour on a layer", gx::HandleOf(layer), 5003, 5, false},
      {"entity colour on a drawing", gx::HandleOf(drawing.get()), 5003, 5, false},
      {"event integer on an event record", event, 12021, 77, true},
      {"event integer on a drawing", gx::HandleOf(drawing.get()), 12021, 77, false},
      {"window id on a window", gx::HandleOf(&window), 301, 12, true},
      {"window id on a drawing", gx::HandleOf(drawing.get()), 301, 12, false},
      {"road-plan vertex ids are read-only", gx::HandleOf(circle), 10050, 1, false},
      {"no range", gx::HandleOf(drawing.get()), 20000, 1, false},
      {"library grip size", nullptr, 64, 9, true},
  };
  for (const Case& c : ints) {
    EXPECT_EQ(gxPropPutInt(c.handle, c.id, c.value), c.accepted ? 1 : 0) << c.what;
    // The put has just loaded the register with the row's value, so a refused row reads 0 only
    // because DispatchGet clears the register before routing.
    EXPECT_EQ(gxPropGetInt(c.handle, c.id), c.accepted ? c.value : 0) << c.what;
  }

  EXPECT_EQ(gxPropPutInt(event, 12001, 1), 0);  // the event id is read-only
  EXPECT_EQ(gxPropGetInt(event, 12001), 105);

  // Other value types on their owners.
  EXPECT_EQ(gxPropPutStr(gx::HandleOf(drawing.get()), 3003, u"A drawing"), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(gx::HandleOf(drawing.get()), 3003)), u"A drawing");
  // Any nonzero bool is stored as true and comes back as 1, so the 5 itself is not kept.
  EXPECT_EQ(gxPropPutBool(gx::HandleOf(drawing.get()), 3004, 5), 1);
  EXPECT_EQ(gxPropGetBool(gx::HandleOf(drawing.get()), 3004), 1);
  EXPECT_EQ(gxPropGetInt(gx::HandleOf(drawing.get()), 3004), 1);  // a bool reads as int 0 or 1
  EXPECT_EQ(gxPropPutFloat(event, 12031, 2.5), 1);
  EXPECT_EQ(gxPropGetFloat(event, 12031), 2.5);
  EXPECT_EQ(gxPropPutFloat(gx::HandleOf(circle), 5051, -4.25), 1);
  EXPECT_EQ(gxPropGetFloat(gx::HandleOf(circle), 5051), -4.25);
  EXPECT_EQ(std::u16string(gxPropGetStr(gx::HandleOf(layer), 4002)), u"0");

  // The window is still registered at this point, so the 0 read next comes from the missing
  // handler and not from a failed handle check.
  SetPropHandlers(PropOwner::kWindow, nullptr, nullptr);
  EXPECT_EQ(gxPropGetInt(gx::HandleOf(&window), 301), 0);  // no handler installed: nothing answers
  UnregisterObject(ObjectKind::kWindow, &window);
}

// DispatchPut tests for a finite double before it looks at the handle or id, so the entity's
// setter is not reached. The finite value stored first lets an untouched property be told from one
// reset to 0.
TEST_F(PropDispatchTest, AValueThatIsNotFiniteIsRefusedWithItsCodeAndALine) {
  ASSERT_EQ(gxPropPutFloat(gx::HandleOf(circle), 5051, -4.25), 1);
  for (const double bad : {NAN, INFINITY, -INFINITY}) {
    // Emptied on each pass, so that the line found below belongs to this put and not to the one
    // before.
    gx::ClearLog();
    EXPECT_EQ(gxPropPutFloat(gx::HandleOf(circle), 5051, bad), 0);
    EXPECT_EQ(gxGetErrorCode(), 11) << bad;
    EXPECT_NE(gx::LogAfter(0).text.find("gxPropPutFloat"), std::string::npos) << gx::LogAfter(0).text;
    EXPECT_EQ(gxPropGetFloat(gx::HandleOf(circle), 5051), -4.25) << "the value stays";
  }
}

TEST_F(PropDispatchTest, HandlesTravelAsHandlesAndStayInsideTheDrawing) {
  EXPECT_EQ(gxPropPutHandle(gx::HandleOf(circle), 5020, gx::HandleOf(layer)), 1);
  EXPECT_EQ(gxPropGetHandle(gx::HandleOf(circle), 5020), gx::HandleOf(layer));
  // The address of a plain int is neither a live record nor an entity, so ToDatabaseValue has no
  // object id to give the database.
  int foreign = 0;
  EXPECT_EQ(gxPropPutHandle(gx::HandleOf(circle), 5020, &foreign), 0);  // not an engine object
  EXPECT_EQ(gxPropGetHandle(gx::HandleOf(circle), 5020), gx::HandleOf(layer));
}

// A record's handle is resolved once as a record and trusted as such for the one put
// under way: it must still be refused where another table's record, an entity or
// another drawing's record is put, and the trust must not outlive the put.
TEST_F(PropDispatchTest, HandlePutsTakeOnlyTheRecordsTheirPropertyNames) {
  // Supplies layers that are of the right table but belong to the wrong drawing.
  GxDrawing other;
  other.InitNew();
  RegisterDrawing(other);
  GxDbTableRecord* linetype = drawing->Linetypes().First();
  // A null value would pass through ToDatabaseValue as "no reference", and the line type rows
  // would then test something else.
  ASSERT_NE(linetype, nullptr);
  void* drawingHandle = gx::HandleOf(drawing.get());
  void* circleHandle = gx::HandleOf(circle);
  struct Case {
    const char* name;
    void* object;
    int id;
    void* value;
    int accepted;
  };
  // ToDatabaseValue accepts a record of whatever table, and an entity too, so it cannot by itself
  // tell these rows apart. The circle put as its own layer is a valid reference and still has to
  // be refused for this property.
  const Case cases[] = {
      {"a layer as the entity's layer", circleHandle, 5020, gx::HandleOf(layer), 1},
      {"a line type as the entity's layer", circleHandle, 5020, gx::HandleOf(linetype), 0},
      {"a layer as the entity's line type", circleHandle, 5021, gx::HandleOf(layer), 0},
      {"a line type as the entity's line type", circleHandle, 5021, gx::HandleOf(linetype), 1},
      {"the entity as its own layer", circleHandle, 5020, circleHandle, 0},
      {"another drawing's layer as the entity's layer", circleHandle, 5020, gx::HandleOf(other.Layers().First()), 0},
      {"a layer as the drawing's current layer", drawingHandle, 3051, gx::HandleOf(layer), 1},
      {"a line type as the drawing's current layer", drawingHandle, 3051, gx::HandleOf(linetype), 0},
      {"another drawing's layer as the current layer", drawingHandle, 3051, gx::HandleOf(other.Layers().First()), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows share the circle and the drawing, so a refused row must leave what an earlier row
    // stored: the line type put to 5020 has to leave the layer from the first row.
    const void* before = gxPropGetHandle(c.object, c.id);
    EXPECT_EQ(gxPropPutHandle(c.object, c.id, c.value), c.accepted);
    // ToDatabaseValue takes a handle equal to checkedRecord without checking it again, so one left
    // set would vouch for the same address in a later put. It is looked at after refused puts as
    // well as accepted ones.
    EXPECT_EQ(PropRegister().checkedRecord, nullptr);
    EXPECT_EQ(gxPropGetHandle(c.object, c.id), c.accepted ? c.value : before);
  }
  UnregisterDrawing(other);
}

// The colour family as the operator program uses it (5004 paints cut contours):
// each put changes the colour as the index, RGB, ByLayer and ByBlock reads show. The
// RGB read gives a palette colour's RGB and the drawing's default colour (its colour
// 7) for ByLayer and ByBlock; its bool tells a true colour.
TEST_F(PropDispatchTest, ColourByIndexRgbByLayerAndByBlock) {
  // Differs from the palette colours used below, so reading it back can only mean that the
  // drawing's colour 7 was used.
  constexpr int kDefault = 0x0A0B0C;
  ASSERT_EQ(gxPropPutInt(gx::HandleOf(drawing.get()), 3033, kDefault), 1);
  struct Case {
    int putId, value;
    int index, rgb;  // reads of 5004 and 5005 afterwards
    bool isRgb, byLayer, byBlock;
  };
  // A true colour keeps the low 24 bits, so 0x1234567 reads as 0x234567. Its index reads 0, the
  // same as ByBlock, and only the bool reads separate the two. The 5006 row puts 0 and still
  // selects ByLayer.
  const Case cases[] = {
      {5004, 6, 6, 0xFF00FF, false, false, false},  // magenta
      {5004, 1, 1, 0x0000FF, false, false, false},  // red, in the low byte
      {5004, 7, 7, kDefault, false, false, false},  // colour 7 is the drawing's
      {5004, 256, 256, kDefault, false, true, false},
      {5004, 300, 0, kDefault, false, false, true},  // out of range: ByBlock
      {5005, 0x1234567, 0, 0x234567, true, false, false},
      {5006, 0, 256, kDefault, false, true, false},
      {5007, 1, 0, kDefault, false, false, true},
  };
  // The same circle carries its colour from row to row, so the 5006 row also shows that ByLayer
  // ends the true colour set just before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.putId << " <- " << c.value);
    ASSERT_EQ(gxPropPutInt(gx::HandleOf(circle), c.putId, c.value), 1);
    EXPECT_EQ(gxPropGetInt(gx::HandleOf(circle), 5004), c.index);
    EXPECT_EQ(gxPropGetInt(gx::HandleOf(circle), 5005), c.rgb);
    EXPECT_EQ(gxPropGetInt(gx::HandleOf(circle), 5003), c.rgb) << "5005 reads as 5003 does";
    // One id can answer an int and a bool read differently, because FromOtherSlots takes the bool
    // from its own field of the answer.
    EXPECT_EQ(gxPropGetBool(gx::HandleOf(circle), 5005), c.isRgb ? 1 : 0);
    EXPECT_EQ(gxPropGetBool(gx::HandleOf(circle), 5006), c.byLayer ? 1 : 0);
    EXPECT_EQ(gxPropGetBool(gx::HandleOf(circle), 5007), c.byBlock ? 1 : 0);
    // The fill colour is its own: the outline's puts leave it alone.
    EXPECT_EQ(gxPropGetBool(gx::HandleOf(circle), 5016), 0);
  }
  // The fill colour family reads the same way.
  ASSERT_EQ(gxPropPutInt(gx::HandleOf(circle), 5013, 3), 1);
  EXPECT_EQ(gxPropGetInt(gx::HandleOf(circle), 5013), 3);
  EXPECT_EQ(gxPropGetInt(gx::HandleOf(circle), 5014), 0x00FF00);  // green
  EXPECT_EQ(gxPropGetBool(gx::HandleOf(circle), 5014), 0);
  ASSERT_EQ(gxPropPutInt(gx::HandleOf(circle), 5014, 0x102030), 1);
  EXPECT_EQ(gxPropGetInt(gx::HandleOf(circle), 5014), 0x102030);
  EXPECT_EQ(gxPropGetBool(gx::HandleOf(circle), 5014), 1);
  // Putting 0 still switches 5016 on, and the RGB read drops from 0x102030 to the drawing's
  // default colour.
  ASSERT_EQ(gxPropPutInt(gx::HandleOf(circle), 5016, 0), 1);
  EXPECT_EQ(gxPropGetBool(gx::HandleOf(circle), 5016), 1);
  EXPECT_EQ(gxPropGetInt(gx::HandleOf(circle), 5014), kDefault);
}

// The first reads leave 42 and "kept" in the register, so a get that failed without clearing it
// would show them.
TEST_F(PropDispatchTest, AFailedGetNeverShowsAnEarlierValue) {
  ASSERT_EQ(gxPropPutInt(gx::HandleOf(circle), 5002, 42), 1);
  ASSERT_EQ(gxPropGetInt(gx::HandleOf(circle), 5002), 42);
  ASSERT_EQ(gxPropPutStr(gx::HandleOf(drawing.get()), 3003, u"kept"), 1);
  ASSERT_EQ(std::u16string(gxPropGetStr(gx::HandleOf(drawing.get()), 3003)), u"kept");

  EXPECT_EQ(gxPropGetInt(gx::HandleOf(circle), 5999), 0);
  EXPECT_EQ(std::u16string(gxPropGetStr(gx::HandleOf(circle), 5999)), u"");
  EXPECT_EQ(gxPropGetStr2(gx::HandleOf(circle), 5999), 0);
  EXPECT_EQ(gxPropGetFloat(nullptr, 99999), 0.0);
  EXPECT_EQ(gxPropGetHandle(nullptr, 99999), nullptr);
  // An owner that answers another type leaves the asked field empty.
  EXPECT_EQ(std::u16string(gxPropGetStr(gx::HandleOf(circle), 5002)), u"");
  // The entity answers 5002 as an int, which fills the int and wide fields only; the double stays
  // at its cleared 0.
  EXPECT_EQ(gxPropGetFloat(gx::HandleOf(circle), 5002), 0.0);
}

// With a null handle, a string read of id 24 returns before the register is cleared, so it sees
// the text the put left there.
TEST_F(PropDispatchTest, TheScratchTextRoundTripsThroughTheStringRegister) {
  EXPECT_EQ(gxPropPutStr(nullptr, 24, u"host scratch"), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 24)), u"host scratch");
  // Returns the length in characters, after which the text is fetched one character at a time;
  // indexes outside it read 0.
  const int n = gxPropGetStr2(nullptr, 24);
  ASSERT_EQ(n, 12);
  std::u16string fetched;
  for (int i = 0; i < n; ++i) fetched.push_back(static_cast<char16_t>(gxPropGetChar(i)));
  EXPECT_EQ(fetched, u"host scratch");
  EXPECT_EQ(gxPropGetChar(n), 0);
  EXPECT_EQ(gxPropGetChar(-1), 0);
  EXPECT_EQ(gxPropGetChar(8000), 0);

  EXPECT_EQ(gxPropPutStr(nullptr, 24, nullptr), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 24)), u"");

  const std::u16string longText(9000, u'x');
  gxPropPutStr(nullptr, 24, longText.c_str());
  // Longer text is cut, not refused: 9000 characters come back as 7999.
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 24)).size(), 7999u);

  // Another string result overwrites the shared register.
  gxPropPutStr(nullptr, 24, u"first");
  // The pointer leads into the shared register, so a caller has to copy the text before the next
  // call that returns a string.
  const char16_t* first = gxPropGetStr(nullptr, 24);
  SetErrorCode(1);
  gxGetErrorStr();
  EXPECT_EQ(std::u16string(first), u"Wrong type of object");
}

TEST_F(PropDispatchTest, AttributesTakeOnlyTheValueTextFromTheStringRegister) {
  struct FakeAttribute : CQvObject {
    FakeAttribute() : CQvObject(0, kSigAttribute) {}
    std::u16string value;
  } attribute;
  RegisterObject(ObjectKind::kAttribute, &attribute);
  // Handlers are plain function pointers, so the lambdas cannot capture the attribute and reach it
  // through a static. It is assigned separately because a static's initializer runs once, while
  // the attribute is new in each run of the test.
  static FakeAttribute* target = nullptr;
  target = &attribute;
  SetPropHandlers(
      PropOwner::kAttribute,
      [](void*, int id, int) {
        if (id != 5505) return 0;
        PropRegister().SetText(target->value);
        return 1;
      },
      [](void*, int id, int type) {
        if (id != 5505 || type != kPropString) return 0;
        target->value = PropRegister().Text();
        return 1;
      });

  EXPECT_EQ(gxPropPutStr(gx::HandleOf(&attribute), 5505, u"TAG VALUE"), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(gx::HandleOf(&attribute), 5505)), u"TAG VALUE");
  // The dispatcher passes kPropString whichever export was called, so the 3 is ignored and the
  // handler stores the text that the preceding get left in the register.
  EXPECT_EQ(gxPropPutInt(gx::HandleOf(&attribute), 5505, 3), 1);  // still the string register
  EXPECT_EQ(attribute.value, u"TAG VALUE");
  // DispatchPut lets only 5505 through to the attribute's put handler, so 5506 is refused before
  // the handler runs.
  EXPECT_EQ(gxPropPutStr(gx::HandleOf(&attribute), 5506, u"x"), 0);

  // The handlers write through a pointer to a local object, so they must be gone before it is.
  SetPropHandlers(PropOwner::kAttribute, nullptr, nullptr);
  UnregisterObject(ObjectKind::kAttribute, &attribute);
}

}  // namespace
}  // namespace gx::test
