// A host whose allocator hands a freed block straight back to the next request of
// its size, as an ordinary optimised allocator does (and AddressSanitizer's
// quarantine does not): drawings are freed and made anew until the engine's new
// objects lie at addresses of freed ones, and every handle of a freed drawing is
// still refused, while the handles of the live drawing keep working.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "vextral64.h"

namespace {

// ---- The recycling allocator (replaces the global operator new of the process,
// the engine library's included) ----

constexpr std::size_t kHeader = 16;  // keeps the blocks 16-byte aligned
constexpr std::size_t kClasses = 512;
constexpr std::size_t kClassSize = 16;

struct FreeBlock {
  FreeBlock* next;
};

struct Recycler {
  std::mutex lock;
  FreeBlock* free[kClasses] = {};
  // Addresses handed out while recording, kept without allocating.
  static constexpr std::size_t kLog = 1 << 20;
  void* log[kLog] = {};
  std::size_t logged = 0;
  bool recording = false;
};

Recycler& R() {
  static Recycler* recycler = new (std::malloc(sizeof(Recycler))) Recycler();
  return *recycler;
}

std::size_t ClassOf(std::size_t size) { return (size + kClassSize - 1) / kClassSize; }

void* Take(std::size_t size) {
  if (size == 0) size = 1;
  const std::size_t cls = ClassOf(size);
  Recycler& r = R();
  std::lock_guard hold(r.lock);
  void* user = nullptr;
  if (cls < kClasses && r.free[cls]) {
    FreeBlock* block = r.free[cls];
    r.free[cls] = block->next;
    user = block;
  } else {
    auto* raw = static_cast<unsigned char*>(std::malloc(kHeader + (cls < kClasses ? cls * kClassSize : size)));
    if (!raw) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(raw) = cls;
    user = raw + kHeader;
  }
  if (r.recording && r.logged < Recycler::kLog) r.log[r.logged++] = user;
  return user;
}

void Give(void* user) {
  if (!user) return;
  auto* raw = static_cast<unsigned char*>(user) - kHeader;
  const std::size_t cls = *reinterpret_cast<std::size_t*>(raw);
  if (cls >= kClasses) {
    std::free(raw);
    return;
  }
  Recycler& r = R();
  std::lock_guard hold(r.lock);
  // Last freed, first handed out again.
  auto* block = static_cast<FreeBlock*>(user);
  block->next = r.free[cls];
  r.free[cls] = block;
}

}  // namespace

void* operator new(std::size_t size) { return Take(size); }
void* operator new[](std::size_t size) { return Take(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Take(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, std::size_t) noexcept { Give(p); }
void operator delete[](void* p, std::size_t) noexcept { Give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Give(p); }

namespace {

constexpr int kEntColorIndex = 5004;
constexpr int kLayerName = 4002;

// Addresses the engine allocated while `make` ran.
template <class Make>
std::set<void*> Allocated(Make make) {
  Recycler& r = R();
  {
    std::lock_guard hold(r.lock);
    r.logged = 0;
    r.recording = true;
  }
  make();
  std::size_t logged = 0;
  {
    std::lock_guard hold(r.lock);
    r.recording = false;
    logged = r.logged;
  }
  // Copied after the lock is let go: the copy allocates too.
  return {r.log, r.log + logged};
}

// One drawing's handles of each kind.
struct Drawing {
  GXHANDLE drawing = nullptr, model = nullptr, layer = nullptr, line = nullptr, pline = nullptr, vertex = nullptr;
};

Drawing Make() {
  Drawing d;
  d.drawing = gxCreateDrawing();
  d.model = gxDrwGetFirstObject(d.drawing, 10);  // the model space
  d.layer = gxDrwAddLayer(d.drawing, u"Cut", u"red", nullptr, 25);
  d.line = gxBlockAddLine(d.model, 0, 0, 10, 0);
  d.pline = gxBlockAddPolyline(d.model, 0, 0, 0);
  for (int i = 0; i < 8; ++i) d.vertex = gxPlineAddVer(d.pline, nullptr, i, i * i);
  gxPlineEnd(d.pline);
  return d;
}

// A drawing that lives through the test: a passed check on it leaves error code 0.
GXHANDLE g_anchor = nullptr;
void ClearError() { gxDrwCountObjects(g_anchor, 1); }

// Each export refuses the handle and reports it, whatever now lies at the address.
void ExpectStale(const Drawing& d, int cycle) {
  SCOPED_TRACE(cycle);
  ClearError();
  EXPECT_EQ(gxDrwCountObjects(d.drawing, 1), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  ClearError();
  EXPECT_EQ(gxBlockGetFirstEnt(d.model), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);
  ClearError();
  EXPECT_EQ(gxPropGetStr2(d.layer, kLayerName), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  ClearError();
  EXPECT_EQ(gxPropPutInt(d.line, kEntColorIndex, 3), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxPlineGetFirstVer(d.pline), nullptr);
  EXPECT_EQ(gxPlineGetNextVer(d.pline, d.vertex), nullptr);
  EXPECT_EQ(gxDeleteDrawing(d.drawing), 0);
}

TEST(StaleHandles, HandlesOfFreedDrawingsAreRefusedWhenTheirMemoryIsReused) {
  ASSERT_EQ(gxInitialize(), 1);
  g_anchor = gxCreateDrawing();
  ASSERT_NE(g_anchor, nullptr);
  std::vector<Drawing> freed;
  std::set<void*> freedAddresses;
  bool repeated = false;
  Drawing live;
  for (int cycle = 0; cycle < 20 && !repeated; ++cycle) {
    const std::set<void*> now = Allocated([&live] { live = Make(); });
    ASSERT_NE(live.vertex, nullptr);
    for (void* p : now) repeated = repeated || freedAddresses.count(p) != 0;
    if (repeated) break;
    freedAddresses.insert(now.begin(), now.end());
    ASSERT_EQ(gxDeleteDrawing(live.drawing), 1);
    freed.push_back(live);
  }
  ASSERT_TRUE(repeated) << "no address of a freed drawing was handed out again";
  ASSERT_FALSE(freed.empty());

  for (std::size_t i = 0; i < freed.size(); ++i) {
    const Drawing& old = freed[i];
    // A handle is never given out twice.
    for (GXHANDLE h : {old.drawing, old.model, old.layer, old.line, old.pline, old.vertex})
      for (GXHANDLE n : {live.drawing, live.model, live.layer, live.line, live.pline, live.vertex}) EXPECT_NE(h, n);
    ExpectStale(old, static_cast<int>(i));
  }

  // The live drawing answers through its own handles.
  EXPECT_EQ(gxDrwCountObjects(live.drawing, 1), 2);
  EXPECT_EQ(gxBlockGetFirstEnt(live.model), live.line);
  EXPECT_EQ(gxPropPutInt(live.line, kEntColorIndex, 3), 1);
  EXPECT_EQ(gxPropGetInt(live.line, kEntColorIndex), 3);
  int vertices = 0;
  for (GXHANDLE v = gxPlineGetFirstVer(live.pline); v; v = gxPlineGetNextVer(live.pline, v)) ++vertices;
  EXPECT_EQ(vertices, 8);
  EXPECT_EQ(gxDeleteDrawing(live.drawing), 1);
  ExpectStale(live, -1);
  EXPECT_EQ(gxDeleteDrawing(g_anchor), 1);
  gxUninitialize(0);
}

}  // namespace
