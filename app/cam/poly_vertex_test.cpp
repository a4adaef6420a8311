/*
 * Checks DVVertexList against a plain std::vector that gets the same edits. Matches compares the
 * two vertex by vertex, bit for bit, after ListOf or the test's own calls have built the list from
 * random or literal vertices. One test runs long random mixes of edits; the others pin down
 * reserving, moving lists into each other, translated copies, long lists and exact block sizes.
 * The random generators have fixed seeds, so a run can be repeated with the same library.
 */
#include "app/cam/poly_vertex.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Model = std::vector<DVPolyVertex>;

// Plain == would take 0.0 and -0.0 as equal, and the list has to return the sign of a zero.
bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Every vertex as it was stored, to the bit (the sign of a zero included).
::testing::AssertionResult Matches(const DVVertexList& list, const Model& model) {
  if (list.Length() != static_cast<int>(model.size())) {
    return ::testing::AssertionFailure() << "length " << list.Length() << ", expected " << model.size();
  }
  for (int i = 1; i <= list.Length(); ++i) {
    const DVPolyVertex v = list.Value(i);
    const DVPolyVertex& m = model[static_cast<size_t>(i - 1)];
    if (!SameBits(v.pt.x, m.pt.x) || !SameBits(v.pt.y, m.pt.y) || v.arc.nSense != m.arc.nSense ||
        !SameBits(v.arc.fCx, m.arc.fCx) || !SameBits(v.arc.fCy, m.arc.fCy)) {
      return ::testing::AssertionFailure() << "vertex " << i << " differs";
    }
    if (&list.Point(i) != &list.Point(i) || list.Sense(i) != m.arc.nSense) {
      return ::testing::AssertionFailure() << "accessors of vertex " << i << " differ";
    }
  }
  int i = 1;
  // The iterator returns values, so each `v` is a temporary that lives for one round. The bits
  // were compared above; == is enough here to find an iterator that starts or steps wrongly.
  for (const DVPolyVertex& v : list) {
    if (!(v == model[static_cast<size_t>(i - 1)])) return ::testing::AssertionFailure() << "iteration at " << i;
    ++i;
  }
  return ::testing::AssertionSuccess();
}

DVPolyVertex RandomVertex(std::mt19937& rng) {
  // Of six equally likely kinds two are plain, so about a third of the vertices have no centre and
  // the rest exercise the centre table.
  std::uniform_int_distribution<int> kind(0, 5);
  std::uniform_real_distribution<double> coord(-100, 100);
  DVPolyVertex v(coord(rng), coord(rng));
  switch (kind(rng)) {
    case 0:
    case 1:
      break;  // a plain straight vertex
    case 2:
      v.arc = {SENSE_CW, coord(rng), coord(rng)};
      break;
    case 3:
      v.arc = {SENSE_CCW, coord(rng), coord(rng)};
      break;
    case 4:
      v.arc = {SENSE_CW, 0.0, -0.0};  // an arc about the origin; a negative zero
      break;
    default:
      // The sense says straight, yet the centre must come back, so a slot cannot be tied to the
      // sense.
      v.arc = {SENSE_LINE, coord(rng), 0.0};  // a straight vertex that carries a centre
      break;
  }
  return v;
}

// Appending one by one leaves spare room, unlike a copy into a new block: three vertices sit in a
// block for four.
DVVertexList ListOf(const Model& model) {
  DVVertexList list;
  for (const DVPolyVertex& v : model) list.Append(v);
  return list;
}

TEST(VertexListTest, RandomEditsMatchAPlainVector) {
  std::mt19937 rng(20261214);
  for (int round = 0; round < 40; ++round) {
    DVVertexList list;
    Model model;
    for (int step = 0; step < 400; ++step) {
      const int n = static_cast<int>(model.size());
      // Both bounds are included, and uniform_int_distribution needs from <= to. That is why cases
      // that pick an existing vertex stop when n is 0.
      auto index = [&rng](int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); };
      const int op = index(0, 15);
      const std::string what = "round " + std::to_string(round) + " step " + std::to_string(step) + " op " +
                               std::to_string(op);
      switch (op) {
        case 0:
        case 1: {
          const DVPolyVertex v = RandomVertex(rng);
          list.Append(v);
          model.push_back(v);
          break;
        }
        case 2: {
          const int i = index(1, n + 1);
          const DVPolyVertex v = RandomVertex(rng);
          list.InsertBefore(i, v);
          model.insert(model.begin() + (i - 1), v);
          break;
        }
        case 3: {
          if (n == 0) break;
          const int i = index(1, n);
          list.Remove(i);
          model.erase(model.begin() + (i - 1));
          break;
        }
        case 4: {
          if (n == 0) break;
          const int from = index(1, n);
          const int to = index(from, n);
          list.Remove(from, to);
          // The list counts from 1 and includes both ends. Removing 2..4 erases the model's
          // half-open range from begin() + 1 to begin() + 4.
          model.erase(model.begin() + (from - 1), model.begin() + to);
          break;
        }
        case 5:
        case 6: {
          if (n == 0) break;
          const int i = index(1, n);
          const DVPolyVertex v = RandomVertex(rng);
          if (op == 5) {
            list.SetValue(i, v);
            model[static_cast<size_t>(i - 1)] = v;
          } else {
            list.SetArc(i, v.arc);
            model[static_cast<size_t>(i - 1)].arc = v.arc;
          }
          break;
        }
        case 7: {
          if (n == 0) break;
          const int i = index(1, n);
          const TPoint2d p{1.5 * step, -2.5 * round};
          list.SetPoint(i, p);
          model[static_cast<size_t>(i - 1)].pt = p;
          break;
        }
        case 8: {
          // Another list's vertices moved in: it is left empty.
          Model other;
          // Zero to twelve vertices, so the moved list is sometimes empty; an empty target takes
          // over its block.
          for (int k = index(0, 12); k > 0; --k) other.push_back(RandomVertex(rng));
          DVVertexList moved = ListOf(other);
          const int i = index(1, n + 1);
          list.InsertBefore(i, moved);
          model.insert(model.begin() + (i - 1), other.begin(), other.end());
          EXPECT_TRUE(moved.IsEmpty()) << what;
          break;
        }
        case 9: {
          DVVertexList tail;
          tail.Append(RandomVertex(rng));  // dropped by the split
          const int i = index(1, n + 1);
          list.Split(i, tail);
          const Model tailModel(model.begin() + (i - 1), model.end());
          model.erase(model.begin() + (i - 1), model.end());
          EXPECT_TRUE(Matches(tail, tailModel)) << what;
          break;
        }
        case 10:
          list.Reverse();
          std::reverse(model.begin(), model.end());
          break;
        case 11: {
          if (n == 0) break;
          const int i = index(1, n), j = index(1, n);
          list.Exchange(i, j);
          std::swap(model[static_cast<size_t>(i - 1)], model[static_cast<size_t>(j - 1)]);
          break;
        }
        case 12:
          // Trimming leaves no spare room and Reserve asks for up to 40 vertices of it, so later
          // edits meet both full and roomy blocks.
          if (index(0, 1)) list.ShrinkToFit();
          else list.Reserve(n + index(0, 40));
          break;
        case 13: {
          // A copy is a list of its own.
          DVVertexList copy = list;
          EXPECT_TRUE(Matches(copy, model)) << what;
          if (!copy.IsEmpty()) {
            copy.SetValue(1, DVPolyVertex(-7, -7, {SENSE_CCW, 3, 3}));
            EXPECT_TRUE(Matches(list, model)) << what;
          }
          DVVertexList assigned;
          assigned.Append(RandomVertex(rng));
          assigned = list;
          EXPECT_TRUE(Matches(assigned, model)) << what;
          // The list goes on with the assigned block. If the assignment needed a new one, it has
          // no spare vertex, and the next append must rebuild.
          list = std::move(assigned);
          break;
        }
        case 14:
          if (index(0, 9) == 0) {
            list.Clear();
            model.clear();
          }
          break;
        default: {
          // The same vertex switched between straight and arc over and over: the
          // centre table must not grow without end.
          if (n == 0) break;
          const int i = index(1, n);
          // Going straight clears the slot from the word, so each return to an arc (even k) asks
          // for a new one. The table fills with dead slots, and the rebuild in NewSlot reclaims
          // them.
          for (int k = 0; k < 50; ++k) {
            const TArcData arc = k % 2 ? TArcData{} : TArcData{SENSE_CW, 1.0 * k, 2.0};
            list.SetArc(i, arc);
            model[static_cast<size_t>(i - 1)].arc = arc;
          }
          break;
        }
      }
      // Stops at the first mismatch, as later steps would go on from lists that already differ.
      ASSERT_TRUE(Matches(list, model)) << what;
    }
  }
}

TEST(VertexListTest, ReserveWithCentresKeepsTheVerticesAndTakesMore) {
  std::mt19937 rng(11);
  Model model;
  for (int k = 0; k < 30; ++k) model.push_back(RandomVertex(rng));
  int centres = 0;
  for (const DVPolyVertex& v : model) {
    // The same rule as the private TakesSlot: any bit set in either coordinate makes a centre
    // count.
    centres += std::bit_cast<std::uint64_t>(v.arc.fCx) != 0 || std::bit_cast<std::uint64_t>(v.arc.fCy) != 0;
  }
  // Thirty appended vertices have room for 32. So {10, 100} grows only the centre table, {100, 0}
  // only the vertex room, and zero or negative counts change nothing.
  struct TRoom {
    int count, centres;
  } rooms[] = {{0, 0}, {10, 100}, {100, 0}, {100, 100}, {-5, -5}};
  for (const TRoom& room : rooms) {
    DVVertexList list = ListOf(model);
    EXPECT_EQ(list.CentreCount(), centres);
    list.Reserve(room.count, room.centres);
    EXPECT_TRUE(Matches(list, model)) << room.count << " " << room.centres;
    EXPECT_EQ(list.CentreCount(), centres);
    Model grown = model;
    // Ends at 70 vertices: a room of 100 holds them without growing, while the other lists have to
    // grow past 32 on the way.
    for (int k = 0; k < 40; ++k) {
      const DVPolyVertex v(k, -k, {SENSE_CCW, 0.5 * k, 1.0});
      list.Append(v);
      grown.push_back(v);
    }
    EXPECT_TRUE(Matches(list, grown)) << room.count << " " << room.centres;
  }
  // An empty list with room made first, as the union's traced loop is.
  DVVertexList fresh;
  // Room for 64 vertices and 30 centres covers the 30 vertices that follow, even if each has a
  // centre, so the appends stay in this block.
  fresh.Reserve(64, 30);
  EXPECT_TRUE(fresh.IsEmpty());
  EXPECT_EQ(fresh.CentreCount(), 0);
  for (const DVPolyVertex& v : model) fresh.Append(v);
  EXPECT_TRUE(Matches(fresh, model));
}

TEST(VertexListTest, ListsGiveAndTakeTheirVertices) {
  const Model a{{0, 0}, {1, 0, {SENSE_CW, 0.5, 0}}, {2, 2}};
  const Model b{{5, 5, {SENSE_CCW, 4, 4}}, {6, 6}};

  DVVertexList to, from = ListOf(b);
  to.Append(from);  // into an empty list
  EXPECT_TRUE(Matches(to, b));
  EXPECT_TRUE(from.IsEmpty());

  DVVertexList list = ListOf(a);
  from = ListOf(b);
  // Needs more of both kinds of room: 3 + 2 vertices exceed the 4 there are, and the second centre
  // exceeds a table of 1.
  list.Prepend(from);
  Model expected = b;
  expected.insert(expected.end(), a.begin(), a.end());
  EXPECT_TRUE(Matches(list, expected));

  list.Append(list);  // onto itself: nothing happens
  EXPECT_TRUE(Matches(list, expected));
  DVVertexList& self = list;
  // Without the self test in the move assignment, Release would free the block about to be taken.
  list = std::move(self);
  EXPECT_TRUE(Matches(list, expected));
  list = self;
  EXPECT_TRUE(Matches(list, expected));

  // A cleared list keeps its room and fills again.
  list.Clear();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.begin(), list.end());
  for (const DVPolyVertex& v : a) list.Append(v);
  EXPECT_TRUE(Matches(list, a));

  // A vertex inserted from the list itself is read before the list grows.
  DVVertexList grow;
  grow.Append(DVPolyVertex(1, 1, {SENSE_CW, 9, 9}));
  // Each inserted copy gets a centre slot of its own, so the centre table grows along with the
  // vertices and ends with 101 live slots.
  for (int k = 0; k < 100; ++k) grow.InsertBefore(1, grow.Value(grow.Length()));
  EXPECT_EQ(grow.Length(), 101);
  for (const DVPolyVertex& v : grow) EXPECT_EQ(v, DVPolyVertex(1, 1, {SENSE_CW, 9, 9}));
}

TEST(VertexListTest, ChangeEachKeepsWhatItChanged) {
  DVVertexList list = ListOf({{0, 0}, {1, 0, {SENSE_CW, 0.5, 0}}, {2, 2}});
  list.ChangeEach([](DVPolyVertex& v) {
    v.pt.x += 10;
    if (v.IsArc()) v.arc = {SENSE_CCW, v.arc.fCx + 10, v.arc.fCy};
  });
  EXPECT_TRUE(Matches(list, {{10, 0}, {11, 0, {SENSE_CCW, 10.5, 0}}, {12, 2}}));
}

// A moved copy holds what moving each vertex by hand gives, to the bit, whatever the
// list it lands in held before; its centre table takes later arcs like any list's.
TEST(VertexListTest, AssignTranslatedMovesPointsAndArcCentres) {
  std::mt19937 rng(56);
  struct TMove {
    double dx, dy;
  };
  // The last move brings an arc centre of (0.5, 0) onto +0/+0, which takes no slot.
  const TMove moves[] = {{0, 0}, {3.25, -7.5}, {-1e6, 1e-9}, {-0.5, 0}};
  // No block, a block with room for 16 vertices and 4 centres, and a block for 2 vertices. Short
  // sources can reuse the room, while 40 vertices always need a new block.
  const Model targets[] = {{},
                           {{9, 9, {SENSE_CW, 1, 1}}, {8, 8, {SENSE_CCW, 2, 2}}, {7, 7, {SENSE_CW, 3, 3}},
                            {6, 6}, {5, 5, {SENSE_CCW, 4, 4}}, {4, 4}, {3, 3}, {2, 2}, {1, 1}},
                           {{1, 1}}};
  for (int length : {0, 1, 2, 5, 40}) {
    Model source;
    for (int k = 0; k < length; ++k) source.push_back(RandomVertex(rng));
    // Places the centre that the last move takes to +0/+0, whatever the random vertices hold.
    if (length >= 2) source[1] = DVPolyVertex(2, 2, {SENSE_CCW, 0.5, 0});
    for (const TMove& m : moves) {
      Model expected;
      for (DVPolyVertex v : source) {
        v.pt.x += m.dx;
        v.pt.y += m.dy;
        if (v.IsArc()) {
          v.arc.fCx += m.dx;
          v.arc.fCy += m.dy;
        }
        expected.push_back(v);
      }
      for (const Model& target : targets) {
        const DVVertexList from = ListOf(source);
        DVVertexList list = ListOf(target);
        list.AssignTranslated(from, m.dx, m.dy);
        EXPECT_TRUE(Matches(list, expected)) << length << " " << m.dx << " " << target.size();
        EXPECT_TRUE(Matches(from, source));
        // Later arcs and changed centres go on from the table it was given.
        Model grown = expected;
        for (int k = 0; k < 3; ++k) {
          const DVPolyVertex arc(k, -k, {SENSE_CW, 10.0 + k, -3.0});
          list.Append(arc);
          grown.push_back(arc);
        }
        list.SetArc(1, {SENSE_CCW, -4, 4});
        grown[0].arc = {SENSE_CCW, -4, 4};
        EXPECT_TRUE(Matches(list, grown)) << length << " " << m.dx << " " << target.size();
      }
      DVVertexList self = ListOf(source);
      self.AssignTranslated(self, m.dx, m.dy);
      EXPECT_TRUE(Matches(self, expected)) << "onto itself, " << length;
    }
  }
}

TEST(VertexListTest, LongListsWithFewArcs) {
  // Most vertices of a board are straight: an arc here and there, a list that grows
  // to a size that needs its room doubled many times, then trimmed.
  DVVertexList list;
  Model model;
  for (int i = 0; i < 100000; ++i) {
    DVPolyVertex v(i, -i);
    // Every 97th vertex from the first gives 1031 arcs. The y is the smallest positive double, a
    // single set bit that must not be lost to zero.
    if (i % 97 == 0) v.arc = {SENSE_CCW, i + 0.5, std::numeric_limits<double>::denorm_min()};
    list.Append(v);
    model.push_back(v);
  }
  list.ShrinkToFit();
  EXPECT_TRUE(Matches(list, model));
  EXPECT_TRUE(HasArcVertex(list));
  // Leaves the first vertex, an arc, and the last, a straight one. The trim that follows keeps 2
  // vertices and 1 centre of 1031.
  list.Remove(2, 99999);
  model.erase(model.begin() + 1, model.end() - 1);
  list.ShrinkToFit();
  EXPECT_TRUE(Matches(list, model));
}

TEST(VertexListTest, KeptListsTakeTheirSizeAndStayWhole) {
  // Boards keep millions of short lists: a trimmed list has no spare vertex or centre
  // whatever its length, and its vertices (arcs with centres among them) still read
  // back to the bit, also after it grows and takes arcs again.
  for (int length = 1; length <= 9; ++length) {
    for (int arcs = 0; arcs <= length; ++arcs) {
      DVVertexList list;
      Model model;
      for (int i = 0; i < length; ++i) {
        DVPolyVertex v(0.25 * i + 1e-9, -3.0 * i);
        // For i = 0 the y is -0.0 - 0 = -0.0, so a negative zero is among the centres.
        if (i < arcs) v.arc = {i % 2 ? SENSE_CW : SENSE_CCW, 7.5 + i, -0.0 - i};
        list.Append(v);
        model.push_back(v);
      }
      list.ShrinkToFit();
      // A header of 16 bytes, 20 for each vertex (two doubles and a 32-bit word) and 16 for each
      // centre: 9 vertices with 9 arcs take 16 + 180 + 144 = 340.
      const std::size_t exact = 16 + static_cast<std::size_t>(length) * 20 + static_cast<std::size_t>(arcs) * 16;
      EXPECT_EQ(list.StorageBytes(), exact) << length << " vertices, " << arcs << " arcs";
      EXPECT_TRUE(Matches(list, model)) << length << " vertices, " << arcs << " arcs";
      DVVertexList copy(list);
      EXPECT_EQ(copy.StorageBytes(), exact);
      EXPECT_TRUE(Matches(copy, model));
      const DVPolyVertex more(-1.0, 2.0, TArcData{SENSE_CW, 0.5, 0.125});
      // The trimmed block is full, so this append rebuilds at once, and the prepend then shifts
      // all points and words.
      list.Append(more);
      list.Prepend(more);
      model.push_back(more);
      model.insert(model.begin(), more);
      EXPECT_TRUE(Matches(list, model)) << length << " vertices, " << arcs << " arcs, grown";
    }
  }
  DVVertexList empty;
  EXPECT_EQ(empty.StorageBytes(), 0u);
}

}  // namespace
