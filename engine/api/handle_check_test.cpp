/*
 * Checks the handle checks themselves: which handles they accept, and what they leave in the error
 * code. The first tests cross families of checks with dead, foreign and wrongly typed handles,
 * seeding the error code before each call so that the value read afterwards must come from that
 * call. The later ones cover event records, which are known by address, windows, which also need a
 * living screen window, and the texts that go with the error codes.
 */
#include "engine/api/handle_check.h"

#include <functional>

#include "engine/api/api_test_fixture.h"
#include "engine/api/vextral64.h"
#include "platform/core/text.h"

namespace gx::test {
namespace {

using HandleCheckTest = ApiTest;

// One reporting export family each: what it checks its handle as.
struct Family {
  // Also the key by which the cases of a later test find their family, so the two spellings must
  // match.
  const char* name;
  std::function<bool(void*)> check;
};

std::vector<Family> Families() {
  return {
      {"drawing export", [](void* h) { return CheckDrawing(h, Report::kYes) != nullptr; }},
      {"layer export", [](void* h) { return CheckRecord(h, kRecLayer, Report::kYes) != nullptr; }},
      {"block export", [](void* h) { return CheckBlock(h, Report::kYes) != nullptr; }},
      {"entity export", [](void* h) { return CheckEntity(h, kAnySubKind, Report::kYes) != nullptr; }},
      {"polyline export", [](void* h) { return CheckEntity(h, 102, Report::kYes) != nullptr; }},
  };
}

// Runs each family against each bad handle, 25 pairs in all. Matching markers do not help the
// foreign array: the registry has never been told of its address.
TEST_F(HandleCheckTest, BadHandlesFailEveryFamilyWithErrorCode1) {
  // Foreign memory dressed up with every marker the checks read.
  alignas(8) std::int64_t foreign[8] = {0, 20090213, 0x0000'07D9'3BF5'07D9, 15349, 2009, 0, 0, 0};

  // A separate drawing is built so that the fixture's own stays alive. Its handles are taken while
  // it is registered, then it is unregistered and destroyed, which leaves three handles to objects
  // that are gone.
  auto doomed = std::make_unique<GxDrawing>();
  doomed->InitNew();
  RegisterDrawing(*doomed);
  void* deletedDrawing = HandleOf(doomed.get());
  void* deletedLayer = HandleOf(doomed->Layers().First());
  void* deletedBlock = HandleOf(doomed->ModelSpace());
  UnregisterDrawing(*doomed);
  doomed.reset();

  struct BadHandle {
    const char* what;
    void* handle;
  };
  const BadHandle bad[] = {
      {"null", nullptr},
      {"foreign", foreign},
      {"deleted drawing", deletedDrawing},
      {"deleted layer", deletedLayer},
      {"deleted block", deletedBlock},
  };
  for (const Family& family : Families()) {
    for (const BadHandle& b : bad) {
      // Without this reset, the 1 left by the previous pair would satisfy the check below.
      SetErrorCode(0);
      EXPECT_FALSE(family.check(b.handle)) << family.name << " / " << b.what;
      EXPECT_EQ(gxGetErrorCode(), 1) << family.name << " / " << b.what;
      EXPECT_EQ(std::u16string(gxGetErrorStr()), u"Wrong type of object") << family.name << " / " << b.what;
    }
  }
}

TEST_F(HandleCheckTest, AHandleOfAnotherKindFailsAndARightOnePasses) {
  struct Case {
    const char* what;
    const char* family;
    void* handle;
    bool ok;
  };
  const Case cases[] = {
      {"block passed as a layer", "layer export", HandleOf(model), false},
      {"layer passed as a block", "block export", HandleOf(layer), false},
      {"drawing passed as an entity", "entity export", HandleOf(drawing.get()), false},
      {"entity passed as a drawing", "drawing export", HandleOf(circle), false},
      {"circle passed as a polyline", "polyline export", HandleOf(circle), false},
      {"layer", "layer export", HandleOf(layer), true},
      {"block", "block export", HandleOf(model), true},
      {"drawing", "drawing export", HandleOf(drawing.get()), true},
      {"circle as any entity", "entity export", HandleOf(circle), true},
  };
  const auto families = Families();
  for (const Case& c : cases) {
    const auto family = std::find_if(families.begin(), families.end(),
                                     [&](const Family& f) { return std::string(f.name) == c.family; });
    ASSERT_NE(family, families.end());
    // Seven is neither expected outcome, so both the 0 of a pass and the 1 of a failure must have
    // been written by the check.
    SetErrorCode(7);
    EXPECT_EQ(family->check(c.handle), c.ok) << c.what;
    EXPECT_EQ(gxGetErrorCode(), c.ok ? 0 : 1) << c.what;
    EXPECT_EQ(std::u16string(gxGetErrorStr()), c.ok ? u"" : u"Wrong type of object") << c.what;
  }
}

TEST_F(HandleCheckTest, NonReportingChecksLeaveTheErrorCode) {
  SetErrorCode(5);
  // The cast picks the void pointer overload; a bare nullptr would fit the deleted object overload
  // equally well and not compile.
  EXPECT_EQ(CheckDrawing(static_cast<void*>(nullptr), Report::kNo), nullptr);
  // The handle is made from the GxDrawingHead base, the type CheckDrawing casts through on its way
  // back to the drawing.
  EXPECT_EQ(CheckDrawing(HandleOf(static_cast<GxDrawingHead*>(drawing.get())), Report::kNo), drawing.get());
  EXPECT_EQ(gxGetErrorCode(), 5);
}

TEST_F(HandleCheckTest, EventRecordsAreKnownByAddress) {
  // The returned handle is the address of a record in the engine context, which is what the check
  // compares. The copy made below has the same contents at another address and so fails.
  GXHANDLE record = gxEventSetProc(105, nullptr, 0, nullptr);
  ASSERT_NE(record, nullptr);
  EXPECT_NE(CheckEventRecord(record), nullptr);
  GxEvent copy = *static_cast<GxEvent*>(record);  // same marker, not an engine record
  EXPECT_EQ(CheckEventRecord(&copy), nullptr);
  EXPECT_EQ(CheckEventRecord(layer), nullptr);
  EXPECT_EQ(CheckEventRecord(nullptr), nullptr);
}

TEST_F(HandleCheckTest, AWindowWhoseScreenWindowIsGoneFails) {
  // Carries just what the two stages of the window check look at: a marker, and a flag read by the
  // alive function.
  struct FakeWindow {
    virtual ~FakeWindow() = default;
    std::int32_t marker = kMarkWindow;
    bool onScreen = true;
  } window;
  RegisterObject(ObjectKind::kWindow, &window);
  void* handle = HandleOf(&window);
  // The hook is a plain function pointer, so the lambda cannot capture and has to find the flag
  // through the window it is given.
  SetWindowAliveCheck([](const void* w) { return static_cast<const FakeWindow*>(w)->onScreen; });
  EXPECT_TRUE(CheckWindow(handle, Report::kYes));
  EXPECT_EQ(gxGetErrorCode(), 0);
  window.onScreen = false;  // marker intact, screen window destroyed
  EXPECT_FALSE(CheckWindow(handle, Report::kYes));
  EXPECT_EQ(gxGetErrorCode(), 1);
  // A drawing fails at the registry lookup, so the alive function never gets to treat it as a
  // FakeWindow.
  EXPECT_FALSE(CheckWindow(HandleOf(drawing.get()), Report::kYes));
  // The hook is global and the window lives on this stack frame, so both must be withdrawn before
  // the test returns.
  SetWindowAliveCheck(nullptr);
  UnregisterObject(ObjectKind::kWindow, &window);
}

TEST_F(HandleCheckTest, ErrorTextsFollowTheCodeAndTheStoredMessage) {
  const char16_t* texts[] = {u"",
                             u"Wrong type of object",
                             u"String tag is not found",
                             u"User cancelled operation",
                             u"Wrong filename",
                             u"Load error",
                             u"Save error",
                             u"Unresolved block reference",
                             u"Unresolved view reference",
                             u"Unresolved hatch assoc"};
  // The code is the index into the table, so its ten entries must stay in code order, with the
  // empty text for 0 first.
  for (int code = 0; code <= 9; ++code) {
    SetErrorCode(code);
    EXPECT_EQ(std::u16string(gxGetErrorStr()), texts[code]) << code;
  }
  // A code outside the table gives an empty text.
  SetErrorCode(42);
  EXPECT_EQ(std::u16string(gxGetErrorStr()), u"");

  std::u16string message;
  // Builds 300 characters, more than the 254 that come back.
  for (int i = 0; i < 300; ++i) message.push_back(static_cast<char16_t>(u'a' + i % 26));
  SetErrorMessage(message);
  const std::u16string text = gxGetErrorStr();
  EXPECT_EQ(text, message.substr(0, 254));
  // The text is also left in the string register.
  EXPECT_EQ(std::u16string(PropRegister().Text()), text);
}

}  // namespace
}  // namespace gx::test
