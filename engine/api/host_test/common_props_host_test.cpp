// The properties every entity shares, and the drawing and layer properties a
// plug-in sets, as a host reads and writes them through vextral64.h and
// libVextral64.so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host_drawing_fixture.h"
#include "vextral64.h"

namespace {

std::u16string S(const char16_t* text) { return text ? std::u16string(text) : std::u16string(u"<null>"); }

class CommonPropsHost : public HostDrawingTest {
 protected:
  CommonPropsHost() : HostDrawingTest("props") {}
};

struct Kind {
  const char* name;
  int type;
  // Extents the entity is made with: xmin, ymin, xmax, ymax.
  double box[4];
  double length;  // 0: not checked
  std::function<GXHANDLE(GXHANDLE)> make;
};

const Kind kKinds[] = {
    {"line", 101, {1, 2, 4, 6}, 5, [](GXHANDLE m) { return gxBlockAddLine(m, 1, 2, 4, 6); }},
    {"circle", 103, {-3, -1, 7, 9}, 2 * M_PI * 5, [](GXHANDLE m) { return gxBlockAddCircle(m, 2, 4, 5, 0); }},
    {"polyline", 102, {0, 0, 10, 5}, 30,
     [](GXHANDLE m) {
       GXHANDLE p = gxBlockAddPolyline(m, 0, 1, 0);
       gxPlineAddVer(p, nullptr, 0, 0);
       gxPlineAddVer(p, nullptr, 10, 0);
       gxPlineAddVer(p, nullptr, 10, 5);
       gxPlineAddVer(p, nullptr, 0, 5);
       gxPlineEnd(p);
       return p;
     }},
    {"rectangle", 118, {0, 0, 10, 4}, 28, [](GXHANDLE m) { return gxBlockAddRect2(m, 0, 0, 10, 4, 0, 0); }},
    {"point", 107, {3, 3, 3, 3}, 0, [](GXHANDLE m) { return gxBlockAddPoint(m, 3, 3); }},
    {"text", 110, {0, 0, 0, 0}, 0, [](GXHANDLE m) { return gxBlockAddText(m, u"abc", 0, 0); }},
};

TEST_F(CommonPropsHost, EveryRowOfTheCommonTableAnswersAcrossEntityKinds) {
  GXHANDLE red = gxDrwAddLayer(drawing, u"Red", u"red", nullptr, -3);
  GXHANDLE dashed = gxDrwAddLinetype(drawing, u"Dashed", u"5,-2");
  GXHANDLE hatchFill = gxDrwAddFilling(drawing, u"Fill1");
  ASSERT_NE(red, nullptr);
  ASSERT_NE(dashed, nullptr);
  int given = 0x7f00;
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    GXHANDLE e = k.make(model);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(gxPropGetInt(e, 5030), k.type);
    given += 0x10;

    // 5001: the id as a number and as hexadecimal text, and it finds the entity again.
    const int id = gxPropGetInt(e, 5001);
    EXPECT_NE(id, 0);
    EXPECT_EQ(gxDrwGetEntByID(drawing, id), e);
    char hex[32];
    std::snprintf(hex, sizeof hex, "%x", id);
    EXPECT_EQ(S(gxPropGetStr(e, 5001)), std::u16string(hex, hex + std::strlen(hex)));
    // An id given from outside is kept, and later ids come after it.
    std::snprintf(hex, sizeof hex, "%x", given);
    ASSERT_EQ(gxPropPutStr(e, 5001, std::u16string(hex, hex + std::strlen(hex)).c_str()), 1);
    EXPECT_EQ(gxPropGetInt(e, 5001), given);
    EXPECT_EQ(gxDrwGetEntByID(drawing, given), e);
    GXHANDLE later = gxBlockAddLine(model, 0, 0, 1, 1);
    EXPECT_GT(gxPropGetInt(later, 5001), given);
    gxEntErase(later, 1);
    EXPECT_EQ(gxPropPutStr(e, 5001, u""), 0) << "id 0 names no entity";
    EXPECT_EQ(gxPropGetInt(e, 5001), given);

    // 5003: colour text, RGB, and a put by text.
    ASSERT_EQ(gxPropPutStr(e, 5003, u"blue"), 1);
    EXPECT_EQ(gxPropGetInt(e, 5004), 5);
    EXPECT_EQ(gxPropGetInt(e, 5003), 0xFF0000);  // palette blue, red in the low byte
    EXPECT_EQ(S(gxPropGetStr(e, 5003)), u"5");  // the colour text, which reads back as blue
    // 5005 reads a palette colour as its RGB too; its bool tells a true colour.
    EXPECT_EQ(gxPropGetInt(e, 5005), 0xFF0000);
    EXPECT_EQ(gxPropGetBool(e, 5005), 0);
    ASSERT_EQ(gxPropPutInt(e, 5013, 1), 1);
    EXPECT_EQ(gxPropGetInt(e, 5014), 0x0000FF);  // fill colour red
    EXPECT_EQ(gxPropGetBool(e, 5014), 0);
    EXPECT_EQ(gxPropPutStr(e, 5003, u"blue"), 0) << "the colour it already has";
    EXPECT_EQ(gxPropPutStr(e, 5003, u"no colour"), 0);
    ASSERT_EQ(gxPropPutInt(e, 5003, 0x123456), 1);
    EXPECT_EQ(gxPropGetInt(e, 5003), 0x123456);
    EXPECT_EQ(gxPropGetBool(e, 5005), 1);

    // 5018 filling by handle and by name; null clears.
    ASSERT_EQ(gxPropPutHandle(e, 5018, hatchFill), 1);
    EXPECT_EQ(gxPropGetHandle(e, 5018), hatchFill);
    EXPECT_EQ(S(gxPropGetStr(e, 5018)), u"Fill1");
    EXPECT_EQ(gxPropPutHandle(e, 5018, red), 0) << "a layer is no filling";
    ASSERT_EQ(gxPropPutHandle(e, 5018, nullptr), 1);
    EXPECT_EQ(gxPropGetHandle(e, 5018), nullptr);
    ASSERT_EQ(gxPropPutStr(e, 5018, u"fill1"), 1);
    EXPECT_EQ(gxPropGetHandle(e, 5018), hatchFill);

    // 5020 and 5021: by handle and by name; the handle read answers the record put.
    ASSERT_EQ(gxPropPutHandle(e, 5020, red), 1);
    EXPECT_EQ(gxPropGetHandle(e, 5020), red);
    EXPECT_EQ(S(gxPropGetStr(e, 5020)), u"Red");
    ASSERT_EQ(gxPropPutStr(e, 5020, u"0"), 1);
    EXPECT_EQ(gxPropGetHandle(e, 5020), gxPropGetHandle(drawing, 3152));
    ASSERT_EQ(gxPropPutStr(e, 5020, u"RED"), 1);
    EXPECT_EQ(gxPropGetHandle(e, 5020), red);
    EXPECT_EQ(gxPropPutStr(e, 5020, u"nowhere"), 0);
    EXPECT_EQ(gxPropPutHandle(e, 5020, dashed), 0) << "a linetype is no layer";
    EXPECT_EQ(gxPropGetHandle(e, 5020), red);
    ASSERT_EQ(gxPropPutStr(e, 5021, u"dashed"), 1);
    EXPECT_EQ(gxPropGetHandle(e, 5021), dashed);
    EXPECT_EQ(S(gxPropGetStr(e, 5021)), u"Dashed");
    ASSERT_EQ(gxPropPutHandle(e, 5021, gxPropGetHandle(drawing, 3154)), 1);
    EXPECT_EQ(gxPropGetHandle(e, 5021), gxPropGetHandle(drawing, 3154));

    // 5022 linetype scale within 0.001..1000.
    EXPECT_EQ(gxPropPutFloat(e, 5022, 0.0009), 0);
    EXPECT_EQ(gxPropPutFloat(e, 5022, 1000.5), 0);
    ASSERT_EQ(gxPropPutFloat(e, 5022, 1000), 1);
    EXPECT_DOUBLE_EQ(gxPropGetFloat(e, 5022), 1000);

    // 5023 lineweight as int and in millimetres.
    for (int w : {-3, -2, -1, 0, 32500}) {
      EXPECT_EQ(gxPropPutInt(e, 5023, w), 1) << w;
      EXPECT_EQ(gxPropGetInt(e, 5023), w);
    }
    EXPECT_EQ(gxPropPutInt(e, 5023, -4), 0);
    EXPECT_EQ(gxPropPutInt(e, 5023, 32501), 0);
    ASSERT_EQ(gxPropPutFloat(e, 5023, 32.5), 1);
    EXPECT_EQ(gxPropGetInt(e, 5023), 32500);
    ASSERT_EQ(gxPropPutFloat(e, 5023, -2.005), 1);
    EXPECT_EQ(gxPropGetInt(e, 5023), -2);
    EXPECT_EQ(gxPropPutFloat(e, 5023, 32.6), 0);
    EXPECT_EQ(gxPropPutFloat(e, 5023, -2.5), 0);

    // 5024, 5025: owning block and drawing.
    EXPECT_EQ(gxPropGetHandle(e, 5024), model);
    EXPECT_EQ(gxPropGetHandle(e, 5025), drawing);

    // 5040: the 64-bit user value as int and hexadecimal text.
    ASSERT_EQ(gxPropPutStr(e, 5040, u"1234abcd9"), 1);
    EXPECT_EQ(S(gxPropGetStr(e, 5040)), u"1234abcd9");
    EXPECT_EQ(gxPropGetInt(e, 5040), static_cast<int>(0x234abcd9));
    ASSERT_EQ(gxPropPutInt(e, 5040, -2), 1);
    EXPECT_EQ(S(gxPropGetStr(e, 5040)), u"fffffffffffffffe");

    // 5041-5043: the XData block of a text XData.
    EXPECT_EQ(gxPropGetInt(e, 5041), 0);
    EXPECT_EQ(gxPropPutInt(e, 5042, 3), 0) << "no XData yet";
    ASSERT_EQ(gxPropPutStr(e, 5045, u"link"), 1);
    EXPECT_EQ(gxPropGetInt(e, 5041), 10001);
    EXPECT_EQ(gxPropGetInt(e, 5043), 10);
    ASSERT_EQ(gxPropPutInt(e, 5042, 0x12345), 1);
    EXPECT_EQ(gxPropGetInt(e, 5042), 0x2345);

    // 5052-5060: extents, centre, size and length.
    if (k.box[2] > k.box[0] || k.type == 107) {
      EXPECT_NEAR(gxPropGetFloat(e, 5052), k.box[0], 1e-9);
      EXPECT_NEAR(gxPropGetFloat(e, 5053), k.box[1], 1e-9);
      EXPECT_NEAR(gxPropGetFloat(e, 5054), k.box[2], 1e-9);
      EXPECT_NEAR(gxPropGetFloat(e, 5055), k.box[3], 1e-9);
      EXPECT_NEAR(gxPropGetFloat(e, 5056), (k.box[0] + k.box[2]) / 2, 1e-9);
      EXPECT_NEAR(gxPropGetFloat(e, 5057), (k.box[1] + k.box[3]) / 2, 1e-9);
      EXPECT_NEAR(gxPropGetFloat(e, 5058), k.box[2] - k.box[0], 1e-9);
      EXPECT_NEAR(gxPropGetFloat(e, 5059), k.box[3] - k.box[1], 1e-9);
    } else {
      EXPECT_LE(gxPropGetFloat(e, 5052), gxPropGetFloat(e, 5054));
      EXPECT_GT(gxPropGetFloat(e, 5058), 0.0);
    }
    if (k.length > 0) {
      EXPECT_NEAR(gxPropGetFloat(e, 5060), k.length, k.length * 1e-5);
    }
  }
}

// The host hears of colour, fill and erase changes (event 135 with the property id);
// key, filled, locked, layer, linetype, hidden and elevation change unannounced, yet
// each put is one undo step.
std::vector<int> g_heard;
void OnPropChanged(GXHANDLE record) { g_heard.push_back(gxPropGetInt(record, 12021)); }

TEST_F(CommonPropsHost, KeyFilledAndLockedChangeUnannouncedButUndoable) {
  struct Case {
    const char* name;
    int id;
    bool reported;
    std::function<int(GXHANDLE)> put;
    std::function<int(GXHANDLE)> get;
  };
  GXHANDLE dash = gxDrwAddLinetype(drawing, u"Dash", u"A,1,-1");
  GXHANDLE l1 = gxDrwAddLayer(drawing, u"L1", u"1", nullptr, 0);
  ASSERT_TRUE(dash && l1);
  const auto named = [](int id, const char16_t* name) {
    return [id, name](GXHANDLE e) { return std::u16string(gxPropGetStr(e, id)) == name ? 1 : 0; };
  };
  const Case cases[] = {
      {"key", 5002, false, [](GXHANDLE e) { return gxPropPutInt(e, 5002, 7); },
       [](GXHANDLE e) { return gxPropGetInt(e, 5002); }},
      {"filled", 5008, false, [](GXHANDLE e) { return gxPropPutBool(e, 5008, 1); },
       [](GXHANDLE e) { return gxPropGetBool(e, 5008); }},
      {"locked", 5026, false, [](GXHANDLE e) { return gxPropPutBool(e, 5026, 1); },
       [](GXHANDLE e) { return gxPropGetBool(e, 5026); }},
      {"colour", 5003, true, [](GXHANDLE e) { return gxPropPutInt(e, 5004, 3); },
       [](GXHANDLE e) { return gxPropGetInt(e, 5004); }},
      {"fill alpha", 5017, true, [](GXHANDLE e) { return gxPropPutInt(e, 5017, 90); },
       [](GXHANDLE e) { return gxPropGetInt(e, 5017); }},
      // Layer and linetype assignments are not reported to the change hook either,
      // by name or by handle.
      {"layer by name", 5020, false, [](GXHANDLE e) { return gxPropPutStr(e, 5020, u"L1"); }, named(5020, u"L1")},
      {"linetype by name", 5021, false, [](GXHANDLE e) { return gxPropPutStr(e, 5021, u"Dash"); },
       named(5021, u"Dash")},
      {"layer by handle", 5020, false, [l1](GXHANDLE e) { return gxPropPutHandle(e, 5020, l1); }, named(5020, u"L1")},
      {"linetype by handle", 5021, false, [dash](GXHANDLE e) { return gxPropPutHandle(e, 5021, dash); },
       named(5021, u"Dash")},
      {"hidden", 5028, false, [](GXHANDLE e) { return gxPropPutBool(e, 5028, 1); },
       [](GXHANDLE e) { return gxPropGetBool(e, 5028); }},
      {"elevation", 5051, false, [](GXHANDLE e) { return gxPropPutFloat(e, 5051, 2.5); },
       [](GXHANDLE e) { return static_cast<int>(gxPropGetFloat(e, 5051) * 10); }},
  };
  gxEventsEnable(1);
  ASSERT_NE(gxEventSetProc(135, &OnPropChanged, 0, nullptr), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GXHANDLE e = gxBlockAddCircle(model, 0, 0, 5, 0);
    ASSERT_NE(e, nullptr);
    const int before = c.get(e);
    g_heard.clear();
    ASSERT_EQ(gxDrwUndoRecord(drawing, 0), 1);
    ASSERT_EQ(c.put(e), 1);
    gxDrwUndoRecord(drawing, 1);
    const int after = c.get(e);
    EXPECT_NE(after, before);
    EXPECT_EQ(std::count(g_heard.begin(), g_heard.end(), c.id), c.reported ? 1 : 0);
    ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
    EXPECT_EQ(c.get(e), before) << "undone";
    ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
    EXPECT_EQ(c.get(e), after) << "redone";
  }
  gxEventSetProc(135, nullptr, 0, nullptr);
}

// The special fill colour replaces the fill colour there was: undo gives that one
// back, not the plain colour a put of "off" would leave.
TEST_F(CommonPropsHost, UndoOfTheSpecialFillColourGivesTheFillColourBack) {
  GXHANDLE e = gxBlockAddCircle(model, 0, 0, 5, 0);
  ASSERT_NE(e, nullptr);
  const int rgb = 0x204080;
  ASSERT_EQ(gxPropPutInt(e, 5012, rgb), 1);
  const int filled = gxPropGetInt(e, 5012);
  ASSERT_EQ(gxDrwUndoRecord(drawing, 0), 1);
  ASSERT_EQ(gxPropPutBool(e, 5011, 1), 1);
  gxDrwUndoRecord(drawing, 1);
  ASSERT_EQ(gxPropGetBool(e, 5011), 1);
  const int special = gxPropGetInt(e, 5012);
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(gxPropGetInt(e, 5012), filled);
  EXPECT_EQ(gxPropGetBool(e, 5011), 0);
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(gxPropGetInt(e, 5012), special);
  EXPECT_EQ(gxPropGetBool(e, 5011), 1) << "redone: the special colour, not a plain one";
}

// Hosts write the current colours as text and read them back as text or as a
// colour code (index colours are 0x80000000 + index, true colours 0x00BBGGRR).
TEST_F(CommonPropsHost, TheCurrentColoursTakeAndGiveTheirColourAsText) {
  constexpr int kIndex = static_cast<int>(0x80000000u);
  struct Case {
    const char16_t* text;
    int answer;
    int code;           // what the property holds afterwards
    const char* reads;  // and what it reads as text
  } cases[] = {{u"2", 1, kIndex | 2, "2"},          {u"256", 1, kIndex | 256, "256"},
               {u"0", 1, kIndex, "0"},              {u"ByLayer", 1, kIndex | 256, "256"},
               {u"red", 1, kIndex | 1, "1"},        {u"255, 128, 0", 1, 0x0080FF, "255, 128, 0"},
               {u" 30 ", 1, kIndex | 30, "30"},     {u"", 0, kIndex | 30, "30"},
               {u"3x", 0, kIndex | 30, "30"},       {u"999", 0, kIndex | 30, "30"},
               {u"1, 2", 0, kIndex | 30, "30"},     {u"259", 1, kIndex | 259, "259"},
               {u"30", 1, kIndex | 30, "30"}};
  for (int id : {3081, 3086}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(id) + " " + std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
      EXPECT_EQ(gxPropPutStr(drawing, id, c.text), c.answer);
      EXPECT_EQ(gxPropGetInt(drawing, id), c.code);
      const std::u16string reads(c.reads, c.reads + std::strlen(c.reads));
      EXPECT_EQ(S(gxPropGetStr(drawing, id)), reads);
    }
  }
  // Inside a group the text put is one step, as the number put is.
  ASSERT_EQ(gxDrwUndoRecord(drawing, 0), 1);
  ASSERT_EQ(gxPropPutStr(drawing, 3081, u"5"), 1);
  gxDrwUndoRecord(drawing, 1);
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(gxPropGetInt(drawing, 3081), kIndex | 30);
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(gxPropGetInt(drawing, 3081), kIndex | 5);
}

// Other whole-number drawing properties take decimal text too, and refuse any
// other text or a value their setter refuses, instead of storing 0.
TEST_F(CommonPropsHost, WholeNumberDrawingPropertiesTakeDecimalTextOnly) {
  struct Case {
    int id;
    const char16_t* text;
    int answer;
    int value;
  } cases[] = {{3063, u"2", 1, 2}, {3063, u" 1 ", 1, 1}, {3063, u"5", 0, 1}, {3063, u"one", 0, 1},
               {3037, u"255", 1, 255}, {3037, u"", 0, 255}, {3037, u"12a", 0, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(gxPropPutStr(drawing, c.id, c.text), c.answer);
    EXPECT_EQ(gxPropGetInt(drawing, c.id), c.value);
  }
}

TEST_F(CommonPropsHost, ALayerPutIsWhatTheHandleReadAnswersForEveryKind) {
  GXHANDLE layers[] = {gxDrwAddLayer(drawing, u"A", u"1", nullptr, -3), gxDrwAddLayer(drawing, u"B", u"2", nullptr, -3)};
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    GXHANDLE e = k.make(model);
    for (GXHANDLE layer : layers) {
      ASSERT_EQ(gxPropPutHandle(e, 5020, layer), 1);
      EXPECT_EQ(gxPropGetHandle(e, 5020), layer);
      EXPECT_EQ(gxPropGetInt(layer, 4001), gxPropGetInt(gxPropGetHandle(e, 5020), 4001));
    }
    // A layer whose id was set from a file's handle is still the one answered,
    // even when another table's record has the same id.
    const std::u16string linetypeId = S(gxPropGetStr(gxPropGetHandle(drawing, 3153), 4001));
    ASSERT_EQ(gxPropPutStr(layers[0], 4001, linetypeId.c_str()), 1);
    ASSERT_EQ(gxPropPutHandle(e, 5020, layers[0]), 1);
    EXPECT_EQ(gxPropGetHandle(e, 5020), layers[0]);
  }
}

// A host's sequence with the entity layer: a put by handle and one by name, each
// read back as handle and as name, before and after a save and load. The drawing's
// current layer stays "0" throughout, so a read that fell back to it shows.
TEST_F(CommonPropsHost, LayerPutByHandleAndByNameReadsBackBothWaysAfterASaveAndLoad) {
  GXHANDLE cut = gxDrwAddLayer(drawing, u"Cut", u"red", nullptr, -3);
  GXHANDLE mark = gxDrwAddLayer(drawing, u"Mark", u"blue", nullptr, -3);
  ASSERT_NE(cut, nullptr);
  ASSERT_NE(mark, nullptr);
  GXHANDLE zero = gxPropGetHandle(drawing, 3152);
  ASSERT_EQ(gxPropPutHandle(drawing, 3051, zero), 1);
  GXHANDLE byHandle = gxBlockAddLine(model, 0, 0, 10, 0);
  GXHANDLE byName = gxBlockAddCircle(model, 5, 5, 2, 0);
  ASSERT_EQ(gxPropPutHandle(byHandle, 5020, cut), 1);
  ASSERT_EQ(gxPropPutStr(byName, 5020, u"MARK"), 1);
  const int handleId = gxPropGetInt(byHandle, 5001);
  const int nameId = gxPropGetInt(byName, 5001);

  struct Expect {
    const char* what;
    int id;
    const char16_t* layer;
  };
  const Expect expected[] = {{"put by handle", handleId, u"Cut"}, {"put by name", nameId, u"Mark"}};
  auto check = [&](GXHANDLE d) {
    for (const Expect& x : expected) {
      SCOPED_TRACE(x.what);
      GXHANDLE e = gxDrwGetEntByID(d, x.id);
      ASSERT_NE(e, nullptr);
      GXHANDLE layer = gxDrwGetObjectByName(d, 1, x.layer);
      ASSERT_NE(layer, nullptr);
      EXPECT_EQ(gxPropGetHandle(e, 5020), layer);
      EXPECT_NE(gxPropGetHandle(e, 5020), gxPropGetHandle(d, 3152)) << "not layer 0";
      EXPECT_EQ(S(gxPropGetStr(e, 5020)), x.layer);
      EXPECT_EQ(S(gxPropGetStr(gxPropGetHandle(e, 5020), 4002)), x.layer);
    }
    EXPECT_EQ(S(gxPropGetStr(gxPropGetHandle(d, 3051), 4002)), u"0");
  };
  {
    SCOPED_TRACE("before saving");
    check(drawing);
  }
  const std::u16string path = (folder / "layers.vxl").u16string();
  ASSERT_EQ(gxDrwSave(drawing, path.c_str(), 0, nullptr), 1);
  GXHANDLE again = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(again, path.c_str(), nullptr), 1);
  {
    SCOPED_TRACE("loaded into another drawing");
    check(again);
  }
  ASSERT_EQ(gxDrwLoad(drawing, path.c_str(), nullptr), 1);
  {
    SCOPED_TRACE("loaded into the saved drawing");
    check(drawing);
  }
  // The loaded entities take puts the same way: by name, then by handle.
  GXHANDLE e = gxDrwGetEntByID(again, handleId);
  ASSERT_EQ(gxPropPutStr(e, 5020, u"mark"), 1);
  EXPECT_EQ(gxPropGetHandle(e, 5020), gxDrwGetObjectByName(again, 1, u"Mark"));
  EXPECT_EQ(S(gxPropGetStr(e, 5020)), u"Mark");
  ASSERT_EQ(gxPropPutHandle(e, 5020, gxDrwGetObjectByName(again, 1, u"Cut")), 1);
  EXPECT_EQ(S(gxPropGetStr(e, 5020)), u"Cut");
  EXPECT_EQ(gxPropPutHandle(e, 5020, gxDrwGetObjectByName(drawing, 1, u"Mark")), 0) << "another drawing's layer";
  EXPECT_EQ(S(gxPropGetStr(e, 5020)), u"Cut");
  gxDeleteDrawing(again);
}

TEST_F(CommonPropsHost, DrawingRecordPropertiesNameTheCurrentAndBuiltInRecords) {
  GXHANDLE zero = gxPropGetHandle(drawing, 3152);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(S(gxPropGetStr(zero, 4002)), u"0");
  EXPECT_EQ(gxPropGetHandle(drawing, 3051), zero);
  EXPECT_EQ(gxPropGetHandle(drawing, 3151), model);
  for (int id : {3153, 3154, 3155, 3156, 3052, 3054, 3056}) EXPECT_NE(gxPropGetHandle(drawing, id), nullptr) << id;
  EXPECT_NE(gxPropGetHandle(drawing, 3153), gxPropGetHandle(drawing, 3154));

  GXHANDLE cut = gxDrwAddLayer(drawing, u"Cut", u"red", nullptr, -3);
  ASSERT_EQ(gxPropPutStr(drawing, 3051, u"cut"), 1);
  EXPECT_EQ(gxPropGetHandle(drawing, 3051), cut);
  EXPECT_EQ(S(gxPropGetStr(drawing, 3051)), u"Cut");
  EXPECT_EQ(gxPropPutStr(drawing, 3051, u"none such"), 0);
  EXPECT_EQ(gxPropPutHandle(drawing, 3051, gxPropGetHandle(drawing, 3153)), 0) << "a linetype is no layer";
  ASSERT_EQ(gxPropPutHandle(drawing, 3051, zero), 1);
  EXPECT_EQ(gxPropGetHandle(drawing, 3051), zero);

  GXHANDLE dashed = gxDrwAddLinetype(drawing, u"Dashed", u"5,-2");
  ASSERT_EQ(gxPropPutStr(drawing, 3052, u"DASHED"), 1);
  EXPECT_EQ(gxPropGetHandle(drawing, 3052), dashed);
  GXHANDLE style = gxDrwAddTextStyle(drawing, u"Notes", u"txt.vxg", 0);
  ASSERT_NE(style, nullptr);
  ASSERT_EQ(gxPropPutStr(drawing, 3054, u"Notes"), 1);
  EXPECT_EQ(gxPropGetHandle(drawing, 3054), style);
  EXPECT_NE(gxPropGetHandle(drawing, 3156), style);
}

// Every state a layer can be given through its record properties, read back
// directly, after a save and load, and from a copy of the drawing in memory.
TEST_F(CommonPropsHost, LayerRecordStatesSurviveASaveAndLoad) {
  GXHANDLE dashed = gxDrwAddLinetype(drawing, u"Dashed", u"5,-2");
  GXHANDLE layer = gxDrwAddLayer(drawing, u"States", u"", nullptr, -3);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(gxPropPutInt(layer, 4102, 257), 0) << "no palette index";
  ASSERT_EQ(gxPropPutInt(layer, 4102, 3), 1);
  EXPECT_EQ(gxPropGetInt(layer, 4102), 3);
  EXPECT_EQ(gxPropGetBool(layer, 4102), 1);
  EXPECT_EQ(gxPropGetInt(layer, 4103), 0x00FF00);
  ASSERT_EQ(gxPropPutHandle(layer, 4111, dashed), 1);
  EXPECT_EQ(gxPropPutHandle(layer, 4111, nullptr), 0);
  ASSERT_EQ(gxPropPutInt(layer, 4112, 35), 1);
  ASSERT_EQ(gxPropPutBool(layer, 4113, 1), 1);
  ASSERT_EQ(gxPropPutBool(layer, 4114, 1), 1);
  ASSERT_EQ(gxPropPutBool(layer, 4115, 0), 1);
  ASSERT_EQ(gxPropPutBool(layer, 4120, 1), 1);
  ASSERT_EQ(gxPropPutStr(layer, 4003, u"kept out of the cut"), 1);
  ASSERT_EQ(gxPropPutStr(layer, 4001, u"2a"), 1);
  GXHANDLE truecolour = gxDrwAddLayer(drawing, u"True", u"", nullptr, -3);
  ASSERT_EQ(gxPropPutInt(truecolour, 4103, 0x336699), 1);
  EXPECT_EQ(gxPropGetBool(truecolour, 4102), 0);
  // Two layers never share an id, and no record takes id 0.
  EXPECT_EQ(gxPropPutStr(truecolour, 4001, u"2a"), 0);
  EXPECT_EQ(gxPropPutStr(truecolour, 4001, u""), 0);
  EXPECT_NE(S(gxPropGetStr(truecolour, 4001)), u"2a");

  auto check = [&](GXHANDLE d) {
    GXHANDLE l = gxDrwGetObjectByName(d, 1, u"States");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(gxPropGetInt(l, 4102), 3);
    EXPECT_EQ(S(gxPropGetStr(gxPropGetHandle(l, 4111), 4002)), u"Dashed");
    EXPECT_EQ(S(gxPropGetStr(l, 4111)), u"Dashed");
    EXPECT_EQ(gxPropGetInt(l, 4112), 35);
    EXPECT_EQ(gxPropGetBool(l, 4113), 1);
    EXPECT_EQ(gxPropGetBool(l, 4114), 1);
    EXPECT_EQ(gxPropGetBool(l, 4115), 0);
    EXPECT_EQ(gxPropGetBool(l, 4120), 1);
    EXPECT_EQ(S(gxPropGetStr(l, 4003)), u"kept out of the cut");
    EXPECT_EQ(S(gxPropGetStr(l, 4001)), u"2a");
    EXPECT_EQ(gxPropGetHandle(l, 4004), d);
    EXPECT_EQ(gxPropGetInt(gxDrwGetObjectByName(d, 1, u"True"), 4103), 0x336699);
  };
  check(drawing);
  const std::u16string path = (folder / "states.vxl").u16string();
  ASSERT_EQ(gxDrwSave(drawing, path.c_str(), 0, nullptr), 1);
  GXHANDLE again = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(again, path.c_str(), nullptr), 1);
  check(again);
  gxDeleteDrawing(again);
}

}  // namespace
