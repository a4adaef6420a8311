/*
 * Drives the event exports and the numeric event properties through the public functions, with
 * procedures that note each call in one shared list. The local Raise plays the engine's part,
 * running Prepare and then Raise on the record of an id. The list outlives a test, so the test
 * that reads it clears it first.
 */
#include "engine/api/event_props.h"

#include <vector>

#include "engine/api/api_test_fixture.h"
#include "engine/api/vextral64.h"
#include "engine/database/event.h"

namespace gx::test {
namespace {

using EventTest = ApiTest;

std::vector<int>& Calls() {
  static std::vector<int> calls;
  return calls;
}

void Record(GXHANDLE record) { Calls().push_back(gxPropGetInt(record, 12001)); }

// Sets the return code from inside the procedure, so the raise in progress is answered with 1.
void Refuse(GXHANDLE record) {
  Record(record);
  gxEventReturnCode(1);
}

// Raises an event the way the engine's emitters do.
int Raise(int id) {
  // Answers -1 for an id without a record, and the record's stored code when Prepare declines.
  GxEvent* record = GetEventRec(id);
  if (record == nullptr || !record->Prepare(true)) return record ? record->returnCode : -1;
  return record->Raise();
}

TEST_F(EventTest, RegistrationAcceptsOnlyTheEngineEventIds) {
  EXPECT_EQ(gxEventSetProc(104, Record, 0, nullptr), nullptr);
  EXPECT_EQ(gxEventBeginProc(104, Record), nullptr);
  EXPECT_EQ(gxEventEndProc(400, Record), nullptr);
  int user = 0;
  GXHANDLE record = gxEventSetProc(105, Record, 7, &user);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(gxPropGetInt(record, 12001), 105);
  EXPECT_EQ(gxPropGetInt(record, 12002), 7);
  EXPECT_EQ(gxPropGetHandle(record, 12003), &user);
  EXPECT_EQ(gxEventBeginProc(105, Record), record);
  EXPECT_EQ(gxEventEndProc(105, Record), record);
}

TEST_F(EventTest, TheSwitchStopsProceduresAndReportsItsPreviousState) {
  Calls().clear();
  gxEventSetProc(132, Record, 0, nullptr);
  EXPECT_EQ(gxEventsEnable(0), 1);
  EXPECT_EQ(gxEventsEnable(0), 0);
  Raise(132);
  EXPECT_TRUE(Calls().empty());
  // Any nonzero argument switches events on; the answer is 0 because the calls above left them
  // off.
  EXPECT_EQ(gxEventsEnable(5), 0);
  Raise(132);
  EXPECT_EQ(Calls(), std::vector<int>{132});
  gxEventSetProc(132, nullptr, 0, nullptr);  // unregistered: not called
  Raise(132);
  EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(EventTest, AReturnCodeAnswersOneEventAndDoesNotLeakIntoTheNext) {
  gxEventSetProc(152, Refuse, 0, nullptr);
  gxEventSetProc(151, Record, 0, nullptr);
  // Refuse writes 1 into every record, 151 included; the 0 expected next shows that 151's code is
  // cleared before its own raise.
  EXPECT_EQ(Raise(152), 1);
  EXPECT_EQ(Raise(151), 0);
}

TEST_F(EventTest, RecordFieldsReadAndWriteByTheirIds) {
  GXHANDLE record = gxEventSetProc(105, Record, 0, nullptr);
  GxEvent* event = static_cast<GxEvent*>(record);
  event->drawing = drawing.get();
  event->entity = circle;
  event->intValue = 3;
  event->text1 = u"first";
  EXPECT_EQ(gxPropGetHandle(record, 12005), gx::HandleOf(drawing.get()));
  EXPECT_EQ(gxPropGetHandle(record, 12007), gx::HandleOf(circle));
  EXPECT_EQ(gxPropGetInt(record, 12010), 3);
  EXPECT_EQ(std::u16string(gxPropGetStr(record, 12041)), u"first");
  EXPECT_EQ(std::u16string(gxPropGetStr(record, 12042)), u"");

  EXPECT_EQ(gxPropPutFloat(record, 12031, 1.25), 1);
  EXPECT_EQ(gxPropGetFloat(record, 12031), 1.25);
  EXPECT_EQ(gxPropPutInt(record, 12026, -9), 1);
  EXPECT_EQ(gxPropGetInt(record, 12026), -9);
  // A handle put is refused, since only a record's integers and doubles can be written.
  EXPECT_EQ(gxPropPutHandle(record, 12004, drawing.get()), 0);
  // These ids lie in the gaps beside the valid ranges, such as 12020 and 12027 around the six
  // integers.
  for (int unused : {12011, 12020, 12027, 12037, 12040, 12043, 12999}) {
    EXPECT_EQ(gxPropGetInt(record, unused), 0) << unused;
    EXPECT_EQ(gxPropPutInt(record, unused, 1), 0) << unused;
  }
}

}  // namespace
}  // namespace gx::test
