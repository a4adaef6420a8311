#pragma once

#include <string>
#include <vector>

/// Opaque handle of an engine object (entity, layer record, line type record).
using GxEngineHandle = void*;

/// Entity property ids the CAM model reads and writes.
enum : int {
  GXP_ENT_COLOR = 5004,
  GXP_ENT_FLAG5008 = 5008,
  GXP_ENT_LAYER = 5020,
  GXP_ENT_LINETYPE = 5021,
  GXP_ENT_LINEWEIGHT = 5023,
  GXP_ENT_HIDDEN = 5028,
  GXP_ENT_ERASED = 5031,
  GXP_ENT_XDATA = 5045,
};

/// The few engine calls the CAM model makes. The shell implements it over the
/// engine library; tests use the recording implementation.
class IEngineLink {
 public:
  virtual ~IEngineLink() = default;
  /// gxEntErase: flag 1 erases the entity, 0 restores it.
  virtual int EntErase(GxEngineHandle entity, int flag) = 0;
  virtual int PropPutHandle(GxEngineHandle object, int prop, GxEngineHandle value) = 0;
  virtual int PropPutStr(GxEngineHandle object, int prop, const std::u16string& text) = 0;
  virtual int PropPutInt(GxEngineHandle object, int prop, int value) = 0;
  virtual int PropPutBool(GxEngineHandle object, int prop, bool value) = 0;
  virtual int PropGetBool(GxEngineHandle object, int prop) = 0;
  /// The line-type record with that id in the application's drawing (gxDrwGetObjectByID, kind 2).
  virtual GxEngineHandle FindLineType(int id) = 0;
};

/// Does nothing: the model without an engine.
class CNullEngineLink : public IEngineLink {
 public:
  int EntErase(GxEngineHandle, int) override { return 0; }
  int PropPutHandle(GxEngineHandle, int, GxEngineHandle) override { return 0; }
  int PropPutStr(GxEngineHandle, int, const std::u16string&) override { return 0; }
  int PropPutInt(GxEngineHandle, int, int) override { return 0; }
  int PropPutBool(GxEngineHandle, int, bool) override { return 0; }
  int PropGetBool(GxEngineHandle, int) override { return 0; }
  GxEngineHandle FindLineType(int) override { return nullptr; }
};

/// Records every call in order, for tests of the engine link.
class CRecordingEngineLink : public IEngineLink {
 public:
  struct TCall {
    std::string op;  // "erase", "handle", "str", "int", "bool"
    GxEngineHandle object = nullptr;
    int prop = 0;
    int value = 0;
    GxEngineHandle handle = nullptr;
    std::u16string text;
  };

  int EntErase(GxEngineHandle e, int flag) override { return Add({"erase", e, 0, flag, nullptr, {}}); }
  int PropPutHandle(GxEngineHandle o, int p, GxEngineHandle v) override { return Add({"handle", o, p, 0, v, {}}); }
  int PropPutStr(GxEngineHandle o, int p, const std::u16string& t) override { return Add({"str", o, p, 0, nullptr, t}); }
  int PropPutInt(GxEngineHandle o, int p, int v) override { return Add({"int", o, p, v, nullptr, {}}); }
  int PropPutBool(GxEngineHandle o, int p, bool v) override { return Add({"bool", o, p, v ? 1 : 0, nullptr, {}}); }
  int PropGetBool(GxEngineHandle, int) override { return 0; }
  GxEngineHandle FindLineType(int) override { return nullptr; }

  std::vector<TCall> calls;
  /// What every put answers: 0 stands for an engine that refuses it.
  int putAnswer = 1;

 private:
  int Add(TCall c) {
    calls.push_back(std::move(c));
    return putAnswer;
  }
};
