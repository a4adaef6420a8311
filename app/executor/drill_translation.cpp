// One pass of one drill as scanner list calls in the field of the current block: the
// points mapped through the mark location, the drill's laser delays, and the options
// chosen by settings (arcs broken into points, a single shot on small circles, spiral
// shots, sky-writing lead-ins and corner loops, the overcut of closed drills).
#include "app/executor/drill_translation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/cam/arc.h"
#include "app/cam/block.h"
#include "app/cam/drill.h"
#include "app/cam/projection.h"
#include "app/executor/corner_tracker.h"
#include "app/executor/cutter.h"
#include "app/params/para_store.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;

constexpr double kDeg = kPi / 180;
// Arc pieces up to this length (mm) are cut straight: the scanner draws them no better.
constexpr double kShortArc = 0.02;
// Height of the chords an arc is broken into (mm).
constexpr double kBreakChord = 0.001;
// A corner that turns by exactly the loop angle gets no loop (rounding of the angle).
constexpr double kCornerSlack = 1e-9;

TPoint2d Minus(const TPoint2d& a, const TPoint2d& b) { return {a.x - b.x, a.y - b.y}; }
TPoint2d Plus(const TPoint2d& a, const TPoint2d& b) { return {a.x + b.x, a.y + b.y}; }

// A positive angle turns counter-clockwise with y pointing up: (1, 0) about the origin by a
// quarter turn gives (0, 1). Callers give clockwise arcs a negative angle.
TPoint2d Rotate(const TPoint2d& p, const TPoint2d& c, double angle) {
    const double dx = p.x - c.x, dy = p.y - c.y;
    return {c.x + dx * std::cos(angle) - dy * std::sin(angle), c.y + dx * std::sin(angle) + dy * std::cos(angle)};
}

TSmoothPathVertex PathVertex(const DVVertexList& list, int i) { return {list.Point(i), list.Arc(i)}; }

}  // namespace

// Codes from 4 upward are cut along the centre line, lower ones along the vertex list. Both
// overloads must keep the same rule, since the sending code, the small circle test and the time
// estimate pick their list through them.
DVVertexList& CutList(DVDrill& drill) { return drill.m_nDCode >= 4 ? drill.m_seqCenterLine : drill.m_seqVertex; }

const DVVertexList& CutList(const DVDrill& drill) {
    return drill.m_nDCode >= 4 ? drill.m_seqCenterLine : drill.m_seqVertex;
}

// A straight vertex is compared with the last one kept, not with the last one read, so a run of
// repeats shrinks to one point. An arc back to the same point stays because it can be a full
// circle, and a closing vertex stays because only neighbours are compared. A, A, B, A gives A, B,
// A.
DVVertexList CopyWithoutRepeats(const DVVertexList& list) {
    DVVertexList copy;
    for (const DVPolyVertex& v : list) {
        if (!copy.IsEmpty() && !v.IsArc() && IsSamePoint(copy.Last().pt, v.pt)) continue;
        copy.Append(DVPolyVertex(v.pt, v.arc));
    }
    return copy;
}

// Appends the end points of the chords but not the start, which the caller already has. The sign
// of sweep gives the direction, and a zero sweep adds nothing. The flag is 0 on the first chord
// and 1 on the others; SendDrill uses it to drop the polygon delay inside the arc.
void AppendArcPoints(const TPoint2d& centre, const TPoint2d& start, double sweep, std::vector<TWorkVertex>& out) {
    const double r = Distance(start, centre);
    if (r <= 0) return;
    const double ratio = (r - kBreakChord) / r;
    // Below half the chord height no chord fits: the arc gives no points.
    if (!(ratio >= -1)) return;
    // A chord of height h on radius r spans 2·acos((r - h) / r). For r = 1 and h = 0.001 that is
    // about 0.0894 rad, so a full turn needs 70.2 chords.
    const double step = 2 * std::acos(ratio);
    if (!(step > 0)) return;
    // Rounding up keeps each chord at or below the allowed height: 70.2 becomes 71 equal chords,
    // the last of which ends at the full sweep.
    const int n = static_cast<int>(std::ceil(std::fabs(sweep) / step));
    for (int k = 1; k <= n; ++k) out.push_back({Rotate(start, centre, sweep * k / n), TArcData{}, k == 1 ? 0 : 1});
}

// The result starts with the first vertex, and SendDrill marks from the second entry on. Straight
// pieces keep one entry each, while an arc can become many, so indices into the result need not
// match those of the list.
std::vector<TWorkVertex> ExpandArcsToPoints(const DVVertexList& list) {
    std::vector<TWorkVertex> out;
    const int n = list.Length();
    if (n == 0) return out;
    out.push_back({list.First().pt, list.First().arc, 1});
    TPoint2d centre;
    double radius = 0;
    const bool fullCircle = GetContourCircle(list, centre, radius) != 0;
    for (int i = 2; i <= n; ++i) {
        const DVPolyVertex& v = list.Value(i);
        // A contour that is one full circle keeps its arcs, so SendDrill can still recognise an
        // arc piece and send it as an arc or a spiral shot.
        if (!v.IsArc() || fullCircle) {
            out.push_back({v.pt, v.arc, 0});
            continue;
        }
        const CArc arc(list.Point(i - 1), v.pt, v.arc);
        // An arc that cannot be built is replaced by a straight piece to its end point, so the
        // contour stays connected.
        if (!arc.m_bValid) {
            out.push_back({v.pt, TArcData{}, 0});
            continue;
        }
        double f = arc.GetSweep() / kDeg;
        // With only two vertices, a zero sweep means that the arc returns to its start, which is a
        // whole turn and not an empty piece.
        if (f == 0 && n == 2) f = 360;
        AppendArcPoints(arc.m_centre, list.Point(i - 1), (v.arc.nSense == SENSE_CCW ? f : -f) * kDeg, out);
    }
    return out;
}

// ---- mapping ----

TPoint2d DVCutter::MapToField(const TPoint2d& point, const DVBlock& block, const DVDrill& drill) {
    // The result is relative to the block centre, except in one-dimensional fly mode, where it
    // stays absolute. Without a usable location q keeps the value of the input point, so only the
    // shift by the centre is applied.
    const TPoint2d centre{block.m_fCenterX, block.m_fCenterY};
    const bool fly = IsOneDimensionalFly();
    // Roll section mode leaves before any locator is asked: the points are shifted at most, not
    // corrected by marks.
    if (IsRollSectionMode()) return fly ? point : Minus(point, centre);
    const TGlobalParaInfo& g = m_settings.GlobalPara.Info;
    const int platform = m_platform;
    TPoint2d q = point;
    if (m_host->IsPerModuleLocation() && m_markListCount != 0) {
        const std::vector<TLocatedModule> table = m_locator->ModuleTable(g.HaveCCDAxis && g.UseOneMarkLocator ? platform : 0);
        // Module numbers below 2 have no entry of their own here and take the overall mapping, as
        // does every drill when the table is empty.
        if (drill.m_nLocateModule < 2 || table.empty()) {
            if (g.SyncLocatorCut) {
                // The mapping is applied to the offset from the block centre, and the centre is
                // added back so that both branches leave q absolute. With the centre at (100, 0),
                // the point (103, 4) is mapped as (3, 4).
                const TPoint2d rel = Minus(point, centre);
                m_locator->MapPoint(rel.x, rel.y, q.x, q.y, nullptr);
                q = Plus(q, centre);
            } else {
                m_locator->MapPoint(point.x, point.y, q.x, q.y, nullptr);
            }
        } else {
            auto it = std::find_if(table.begin(), table.end(),
                                   [&drill](const TLocatedModule& m) { return m.module == drill.m_nLocateModule; });
            // A drill whose module is not in the table falls back to the overall mapping instead
            // of failing.
            if (it == table.end()) {
                m_locator->MapPoint(point.x, point.y, q.x, q.y, nullptr);
            } else if (g.UseOneMarkLocator) {
                // The module's transform works on offsets from its own reference point, so the
                // reference is taken off before and added after. The table position is passed
                // one-based: the first entry is 1.
                const TPoint2d rel = Minus(point, it->reference);
                m_locator->TransformByModule(rel.x, rel.y, q.x, q.y, static_cast<int>(it - table.begin()) + 1);
                q = Plus(q, it->reference);
            } else {
                m_locator->MapPoint(point.x, point.y, q.x, q.y, it->head1);
            }
        }
    } else if (m_locator->IsLocated(platform)) {
        // Platform 2 has its own projection, except with axis control mode 2 and coil work mode 2,
        // where the first platform's is used.
        const bool secondPlatform =
            platform == 2 && !(AxisCtrlMode() == 2 && m_settings.CoilAutoProc.Info.WorkMode == 2);
        // When the projection is null, q stays the unmapped point and the cut goes on without
        // correction.
        if (const CProjection* projection = m_locator->PlatformProjection(secondPlatform ? 2 : 1)) {
            if (g.SyncLocatorCut) {
                const TPoint2d rel = Minus(point, centre);
                TPoint2d t;
                // Two steps in a fixed order: the platform projection maps the offset from the
                // centre, then the global transform is applied to that result, not to the original
                // point.
                projection->Transform(rel.x, rel.y, t.x, t.y, false);
                m_locator->TransformGlobal(t.x, t.y, q.x, q.y);
                q = Plus(q, centre);
            } else {
                projection->Transform(point.x, point.y, q.x, q.y, false);
            }
        }
    }
    return fly ? q : Minus(q, centre);
}

// Unlike MapToField, this subtracts the block centre in every mode, with no exception for fly
// cutting. The module's own mapping is tried first and the common one for head 2 serves as the
// fallback; done keeps the second from overwriting the first.
TPoint2d DVCutter::MapToFieldHead2(const TPoint2d& point, const DVBlock& block, const DVDrill& drill) {
    const TPoint2d centre{block.m_fCenterX, block.m_fCenterY};
    const TGlobalParaInfo& g = m_settings.GlobalPara.Info;
    const int platform = m_platform;
    int tablePlatform = g.HaveCCDAxis && g.UseOneMarkLocator ? platform : 0;
    if (AxisCtrlMode() == 2 && m_settings.CoilAutoProc.Info.WorkMode == 2) tablePlatform = 2;
    TPoint2d q = point;
    bool done = false;
    if (m_host->IsPerModuleLocation() && m_host->MarkListCount() != 0 && drill.m_nLocateModule > 1) {
        const std::vector<TLocatedModule> table = m_locator->ModuleTable(tablePlatform);
        auto it = std::find_if(table.begin(), table.end(),
                               [&drill](const TLocatedModule& m) { return m.module == drill.m_nLocateModule; });
        if (it == table.end()) {
            q = {0, 0};
            done = true;
        } else if (it->head2 && it->head2Located && m_locator->IsLocated2(platform)) {
            it->head2->Transform(point.x, point.y, q.x, q.y, false);
            done = true;
        }
    }
    if (!done && m_locator->IsLocated(platform)) {
        if (const CProjection* head2 = m_locator->Head2Projection()) head2->Transform(point.x, point.y, q.x, q.y, false);
    }
    return Minus(q, centre);
}

// ---- one pass of a drill ----

bool DVCutter::IsSmallFullCircle(const DVDrill& drill, TPoint2d* centre) {
    const DVVertexList& list = CutList(drill);
    TPoint2d c;
    double radius = 0;
    if (!GetContourCircle(list, c, radius)) return false;
    TBoundRect box;
    DVDrill::CalcOutsideRect(box, list);
    // The width of the bounding box is compared with twice the radius setting: a setting of 0.2
    // accepts circles up to 0.4 wide. An empty box is refused first.
    if (box.IsEmpty() || box.fMaxX - box.fMinX > 2 * m_settings.GlobalPara.Info.SmallCircleRadius) return false;
    if (centre) *centre = {(box.fMaxX + box.fMinX) / 2, (box.fMaxY + box.fMinY) / 2};
    return true;
}

void DVCutter::AdvanceProgress(int wraps) {
    // The card counts its executed lines modulo 8000.
    const int total = wraps * 8000;
    // This scanner does not add to the finished units here, but the counters below are updated for
    // it as well, so the difference is right on the next call.
    if (std::strcmp(m_scanner->GetName(), "MCC_QOR_SCAN") != 0) {
        m_progress.unitsDone += total - m_countedLines;
        m_progress.LimitToTotals();
    }
    // Keeping the total makes the next call add only what is new: with wraps going from 2 to 3 it
    // adds 8000, and with wraps unchanged it adds 0. Clearing the line position stops SendDrill
    // from counting the same started wrap again for the next drill.
    m_countedLines = total;
    m_lastLinePosition = 0;
}

void DVCutter::SpiralShot(const TPoint2d& q, int kind) {
    const TLayerCutPara& e = LayerEntry(m_lastLayerCode);
    // Layer codes 8 to 19 select the entries 0 to 11 of the spiral table; other codes send
    // nothing.
    const int index = m_lastLayerCode - 8;
    if (index < 0 || index > 11) return;
    const TSpiralPara& s = m_spiral[static_cast<size_t>(index)];
    // The spiral starts on its inner radius, to the right of the centre, so the full circles that
    // follow begin and end at this point.
    m_scanner->JumpTo(q.x + s.InitRadius, q.y);
    if (s.SpiralInCircle < 1) {
        m_scanner->SendLine(FormatC("M1D%d", e.LaserOnDelay));
    } else {
        // The table's reader bounds the counts; the window may still hand over more.
        for (int k = 0; k < std::min(s.SpiralInCircle, kMaxSpiralCircles); ++k) m_scanner->ArcTo(q.x, q.y, 360);
    }
    m_scanner->SendLine(FormatC("G16X%.4fY%.4fZ%.4fI%.4fJ%.4fD%d", s.InitRadius, s.SpiralDistance, s.TargetRadius, q.x,
                                q.y, kind == SENSE_CW ? 1 : 0));
    if (s.SpiralOutCircle > 0) {
        m_scanner->SendLine(FormatC("M2D%d", e.LaserOffDelay));
        m_scanner->JumpTo(q.x + s.TargetRadius, q.y);
        for (int k = 0; k < std::min(s.SpiralOutCircle, kMaxSpiralCircles); ++k) m_scanner->ArcTo(q.x, q.y, 360);
    }
    // The shot ends like every other: delay offset back and the laser gate off.
    m_scanner->SetLaserOnDelayOffset(0);
    m_scanner->LaserGateOff(1);
}

// Returns 1 when the piece was treated as an arc and 0 when a straight mark replaced it. Points
// arrive already mapped to the field. record and feedCorner let the caller choose whether the
// piece enters the overcut list and the corner tracker; head 2 asks for neither.
int DVCutter::SendArcPiece(const TPoint2d& a, const TPoint2d& p, const TPoint2d& q, int kind, int twoVertices,
                           bool head2, bool record, bool feedCorner) {
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const auto markTo = [&](const TPoint2d& to) {
        const int ok = head2 ? m_scanner->MarkTo2(to.x, to.y) : m_scanner->MarkTo(to.x, to.y);
        if (!ok) m_progress.segmentError = 1;
    };
    const CArc arc(a, p, TArcData{kind, q.x, q.y});
    if (!arc.m_bValid) {
        markTo(p);
        return 0;
    }
    double f = arc.GetSweep() / kDeg;
    if (f == 0 && twoVertices) f = 360;
    // The scanner's arc call takes the sweep with the opposite sign to Rotate: a counter-clockwise
    // quarter turn with f = 90 is sent as -90. The line fallbacks below negate it again and
    // convert to radians.
    const double h = kind == SENSE_CCW ? -f : f;
    // The test is on arc length, radius times angle. Radius 0.05 with 20° is 0.017 and goes out
    // straight; with 30° it is 0.026 and stays an arc.
    if (arc.m_fRadius * std::fabs(h) * kDeg <= kShortArc) {
        markTo(p);
        return 0;
    }
    if (record) m_onOffPoints.push_back({p, h, kind, q});
    if (feedCorner && m_settings.ControlPara.Info.SkyWritingForwardRadius)
        m_corner->AddArc(p.x, p.y, q.x, q.y, kind == SENSE_CW);
    const int ok = head2 ? m_scanner->ArcTo2(q.x, q.y, h) : m_scanner->ArcTo(q.x, q.y, h);
    if (!ok) {
        // When the scanner refuses the arc, the setting decides: either a straight mark to the end
        // point with the error flags raised, or the arc drawn as lines within the configured chord
        // height and no error flag.
        if (!d.UseSimulatingForBigArc) {
            m_progress.arcError = 1;
            m_progress.arcFallback = 1;
            markTo(p);
        } else if (head2) {
            m_scanner->ArcByLines2(q.x, q.y, a.x, a.y, -h * kDeg, d.MaxHeightOfChord / 1000);
        } else {
            m_scanner->ArcByLines(q.x, q.y, a.x, a.y, -h * kDeg, d.MaxHeightOfChord / 1000);
        }
    }
    return 1;
}

// Returns 0 only when the runner was stopped during the pass; an empty list or no scanner counts
// as done. Mark parameters go out before the first move, the gate opens after the jump, and each
// normal exit closes it. Passes after the first skip the jump and carry on from the current
// position.
int DVCutter::SendDrill(DVBlock& block, DVDrill& drill, CThreadRunner* runner, int& wraps, int first) {
    const DVVertexList& list = CutList(drill);
    if (list.IsEmpty() || !m_scanner) return 1;
    const TGlobalParaInfo& g = m_settings.GlobalPara.Info;
    const TControlParaInfo& c = m_settings.ControlPara.Info;
    const bool hurry = std::strcmp(m_scanner->GetName(), "MCC_SCANLAB_HURRYSCAN") == 0;
    const bool sky = c.SkyWritingForwardRadius != 0;
    const int listLength = list.Length();

    if (AxisCtrlMode() == 4) m_scanner->SelectHead(1);
    const TPoint2d s = MapToField(list.First().pt, block, drill);
    if (sky) {
        // Entries 0 and 1 hold the last piece of the preceding drill, 2 and 3 the first piece of
        // this one. The lead-in below joins the two pairs.
        m_sky[2] = PathVertex(list, 1);
        if (listLength >= 2) m_sky[3] = PathVertex(list, 2);
    }

    const TLayerCutPara& e = LayerEntry(m_lastLayerCode);
    const bool closed = IsListClosed(list);
    // These delays must be set before the pass: SetMarkPara sends them, SendOvercut derives its
    // distance from the on delay, and SendSmoothCorner writes both. A closed drill without length
    // compensation keeps what m_layerMark already holds.
    if (closed && e.UseLengthCompenstate) {
        const bool flyTurns = m_settings.FlyCutPara.Info.UseOnTheFly && m_settings.FlyCutPara.Info.UseTurnCnt;
        m_layerMark.laserOnDelay = flyTurns ? e.LaserOnDelay : e.StartLineLength;
        m_layerMark.laserOffDelay = flyTurns ? e.LaserOffDelay : e.BackLineLength;
    } else if (!closed) {
        m_layerMark.laserOnDelay = e.LaserOnDelay;
        m_layerMark.laserOffDelay = e.LaserOffDelay;
    }
    if (!hurry) m_scanner->SetMarkPara(m_layerMark);

    // Arcs are broken into points only where the location may have bent them.
    const bool broken = g.ArcBreakPoint && (m_locator->IsLocated(m_platform) || m_locator->IsLocated2(m_platform));
    std::vector<TWorkVertex> work;
    if (broken) {
        work = ExpandArcsToPoints(list);
    } else {
        for (const DVPolyVertex& v : list) work.push_back({v.pt, v.arc, 0});
    }
    const int n = static_cast<int>(work.size());
    TPoint2d smallCentre;
    const bool smallCircle = g.UseSmallCircleMarkPoint && IsSmallFullCircle(drill, &smallCentre);
    const TPoint2d smallTarget = smallCircle ? MapToField(smallCentre, block, drill) : TPoint2d{};

    if (first) {
        // The setting alone selects this branch, so with it on, ordinary contours also get a plain
        // jump to their start, not a sky-writing lead-in.
        if (g.UseSmallCircleMarkPoint) {
            const TPoint2d to = smallCircle ? smallTarget : s;
            if (!m_scanner->JumpTo(to.x, to.y)) m_progress.jumpError = 1;
        } else if (sky) {
            SendSmoothCorner(m_sky[0], m_sky[1], m_sky[2], m_sky[3], block, drill);
            // The lead-in was written as program lines, not as jump or mark calls, so the
            // scanner's position is set to the start explicitly. The corner tracker restarts there
            // too, ready for the first piece.
            m_scanner->SetCurrentPos(s.x, s.y);
            m_corner->Reset(s.x, s.y);
            // The last piece is stored only after the lead-in has used the old values; storing it
            // earlier would join this drill to itself.
            if (listLength >= 2) m_sky[0] = PathVertex(list, listLength - 1);
            m_sky[1] = PathVertex(list, listLength);
        } else if (!m_scanner->JumpTo(s.x, s.y)) {
            m_progress.jumpError = 1;
        }
    }
    m_scanner->LaserGateOn(1);
    m_scanner->SetLaserOnDelayOffset(static_cast<int>(m_laserOnDelayOffset));
    m_onOffPoints.clear();
    // Entry 0 is the start point, so that SendOvercut can read piece j as running from entry j - 1
    // to entry j.
    m_onOffPoints.push_back({s, 0, 0, {}});

    int firstKind = 0;
    for (int i = 2; i <= n; ++i) {
        const TWorkVertex& v = work[static_cast<size_t>(i - 1)];
        if (smallCircle) {
            if (!m_scanner->MarkTo(smallTarget.x, smallTarget.y)) m_progress.segmentError = 1;
            continue;
        }
        if (broken) {
            // The first chord of a broken arc and each unbroken piece get the saved polygon delay,
            // the chords inside an arc get none. This keeps the scanner from waiting at points
            // that are not real corners.
            m_layerMark.polygonDelay = v.flag ? 0 : m_savedPolygonDelay;
            if (!hurry) m_scanner->SetMarkPara(m_layerMark);
        }
        const TPoint2d p = MapToField(v.point, block, drill);
        if (v.arc.nSense != SENSE_LINE) {
            // i counts from 1 and work from 0, so v is entry i - 1 and the start of its piece is
            // entry i - 2.
            const TPoint2d a = MapToField(work[static_cast<size_t>(i - 2)].point, block, drill);
            const TPoint2d q = MapToField(v.arc.Centre(), block, drill);
            TPoint2d circleCentre;
            double radius = 0;
            // The range test on the layer code stands before the table access, since code - 8 is
            // the index. A spiral shot replaces the whole contour, hence the return after it.
            if (GetContourCircle(list, circleCentre, radius) && g.UseSpiralCut && m_lastLayerCode >= 8 &&
                m_lastLayerCode <= 19 && m_spiral[static_cast<size_t>(m_lastLayerCode - 8)].UseSpiralCut) {
                SpiralShot(q, v.arc.nSense);
                return 1;
            }
            if (i == 2) {
                firstKind = v.arc.nSense;
                m_firstPieceKind = firstKind;
                m_firstPieceCentre = q;
                m_firstPieceEnd = p;
            }
            SendArcPiece(a, p, q, v.arc.nSense, n == 2, false, true, i == 2);
        } else {
            if (!m_scanner->MarkTo(p.x, p.y)) m_progress.segmentError = 1;
            if (i == 2) {
                firstKind = SENSE_LINE;
                m_firstPieceKind = SENSE_LINE;
                m_firstPieceEnd = p;
                if (sky) m_corner->AddLine(p.x, p.y);
            }
            m_onOffPoints.push_back({p, 0, SENSE_LINE, {}});
        }
        // The overcut follows the last mark while the gate is still on, and it retraces the pieces
        // recorded during this pass.
        if (i == n && closed) SendOvercut(firstKind);
        if (Stopped(runner)) {
            m_scanner->SetLaserOnDelayOffset(0);
            m_scanner->LaserGateOff(0);
            return 0;
        }
        // The tracker is given the next piece before that piece is sent, so the turn at vertex i
        // is known while the scanner still stands there. The last vertex has no next piece, and
        // its link to the following drill is made by that drill's lead-in.
        if (sky && n > 2 && i < n && i + 1 <= listLength) {
            TrackCorner(PathVertex(list, i + 1), block, drill);
            double turn = 0;
            m_corner->TurnAngle(turn);
            // Comparing cosines ignores the direction of the turn. With SmoothAngle 60 the limit
            // is 120°, whose cosine is -0.5: a turn of 130° (-0.64) gets a loop, one of 90° (0)
            // does not.
            if (std::cos(turn) < std::cos((180 - c.SmoothAngle) * kDeg) - kCornerSlack)
                SendSmoothCorner(PathVertex(list, i - 1), PathVertex(list, i), PathVertex(list, i),
                                 PathVertex(list, i + 1), block, drill);
        }
    }
    m_scanner->SetLaserOnDelayOffset(0);
    m_scanner->LaserGateOff(1);
    m_listDrillEnds.push_back(m_scanner->GetLineCount());
    // A line position above 0 means a wrap has been started, and it is counted as a whole one
    // before the progress is updated.
    if (m_lastLinePosition > 0) ++wraps;
    AdvanceProgress(wraps);
    return 1;
}

// A simpler pass than SendDrill: no broken arcs, lead-ins, corner loops, overcut or progress
// count. The return value has the same meaning, 0 only after a stop.
int DVCutter::SendDrillHead2(DVBlock& block, DVDrill& drill, CThreadRunner* runner, int first) {
    const DVVertexList& list = CutList(drill);
    if (list.IsEmpty() || !m_scanner) return 1;
    const int n = list.Length();
    if (first) {
        const TPoint2d s = MapToFieldHead2(list.First().pt, block, drill);
        if (!m_scanner->JumpTo2(s.x, s.y)) m_progress.jumpError = 1;
    }
    m_scanner->LaserGateOn(1);
    for (int i = 2; i <= n; ++i) {
        const DVPolyVertex& v = list.Value(i);
        const TPoint2d p = MapToFieldHead2(v.pt, block, drill);
        if (v.IsArc()) {
            const TPoint2d a = MapToFieldHead2(list.Point(i - 1), block, drill);
            const TPoint2d q = MapToFieldHead2(v.arc.Centre(), block, drill);
            SendArcPiece(a, p, q, v.arc.nSense, n == 2, true, false, false);
        } else if (!m_scanner->MarkTo2(p.x, p.y)) {
            m_progress.segmentError = 1;
        }
        if (Stopped(runner)) {
            m_scanner->LaserGateOff(0);
            return 0;
        }
    }
    m_scanner->LaserGateOff(1);
    return 1;
}

// ---- overcut, corner loops ----

void DVCutter::SendOvercut(int firstKind) {
    const TLayerCutPara& e = LayerEntry(m_lastLayerCode);
    const TCoilAutoProcInfo& coil = m_settings.CoilAutoProc.Info;
    // Fewer than two entries means that no piece was recorded after the start point, so there is
    // nothing to retrace.
    if (!e.UseLengthCompenstate || m_settings.FlyCutPara.Info.UseOnTheFly || m_onOffPoints.size() < 2) return;
    const bool coilCounts = IsRollMachine() && m_settings.GlobalPara.Info.UseAutoProcess && !coil.UseLayerPara;
    // An overcut is made only when the contour is cut once. On roll machines with automatic
    // processing the coil's counts replace the layer's, unless the coil is set to use the layer's
    // parameters.
    const bool cutOnce = coilCounts ? (coil.RepeatCnt <= 1 && coil.TurnCnt >= 1) : e.RepeatCnt <= 1;
    if (!cutOnce) return;
    // The distance the laser travels during its switch-on compensation.
    double remaining = e.MarkSpeed * static_cast<double>(m_layerMark.laserOnDelay) / 1000000.0;
    // The M2 line is written just before the first move, so an overcut of zero length leaves no
    // trace in the program.
    bool started = false;
    const auto line = [&](const std::string& text) {
        if (!started) {
            m_scanner->SaveProgram(FormatC("M2D%d", e.BackLineLength));
            started = true;
        }
        m_scanner->SaveProgram(text);
    };
    // Walks the contour again from its start until the distance is used up. Speed 1000 and an on
    // delay of 1500 give 1.5 mm: on the path (0, 0), (1, 0), (1, 1) the first side is taken whole,
    // 0.5 is left, and the move ends at (1, 0.5).
    for (size_t j = 1; j < m_onOffPoints.size() && remaining > 0; ++j) {
        const TPoint2d a = m_onOffPoints[j - 1].point;
        const CLaserOnOffPoint& piece = m_onOffPoints[j];
        const TPoint2d b = piece.point;
        if (piece.kind == SENSE_LINE) {
            const double l = Distance(a, b);
            if (remaining > l) {
                line(FormatC("G01X%.4fY%.4f", b.x, b.y));
                remaining -= l;
            } else {
                // Here remaining is above 0 and at most l, so l is not zero and the end lies on
                // the piece, at b at the furthest.
                const TPoint2d end{a.x + (b.x - a.x) * remaining / l, a.y + (b.y - a.y) * remaining / l};
                line(FormatC("G01X%.4fY%.4f", end.x, end.y));
                break;
            }
        } else {
            const TPoint2d cc = piece.centre;
            const double r = Distance(b, cc);
            const double l = r * std::fabs(piece.sweep) * kDeg;
            const char* code = piece.kind == SENSE_CW ? "G02X%.4fY%.4fI%.4fJ%.4f" : "G03X%.4fY%.4fI%.4fJ%.4f";
            if (remaining > l) {
                line(FormatC(code, b.x, b.y, cc.x - a.x, cc.y - a.y));
                remaining -= l;
            } else {
                const double angle = remaining / r;
                const TPoint2d end = Rotate(a, cc, firstKind == SENSE_CCW ? angle : -angle);
                line(FormatC(code, end.x, end.y, cc.x - a.x, cc.y - a.y));
                break;
            }
        }
    }
}

void DVCutter::SendSmoothCorner(const TSmoothPathVertex& a1, const TSmoothPathVertex& a2, const TSmoothPathVertex& b1,
                                const TSmoothPathVertex& b2, const DVBlock& block, const DVDrill& drill) {
    const std::vector<TSmoothPathVertex> path =
        m_host->SmoothCornerPath(a1, a2, b1, b2, m_settings.ControlPara.Info.SmoothRadius);
    // The loop's moves stand between the M2 line with the off delay and the closing M1 line with
    // the on delay, so that order must be kept. The speed is cut to a whole number.
    m_scanner->SaveProgram(FormatC("G06D%d", static_cast<int>(m_layerMark.markSpeed)));
    m_scanner->SaveProgram(FormatC("M2D%d", m_layerMark.laserOffDelay));
    // Starts at 1 because point 0 is only the start of the first move. The path comes in drawing
    // coordinates, so each point and arc centre is mapped before it is written.
    for (size_t k = 1; k < path.size(); ++k) {
        const TPoint2d a = MapToField(path[k - 1].point, block, drill);
        const TPoint2d b = MapToField(path[k].point, block, drill);
        const int kind = path[k].arc.nSense;
        if (kind == SENSE_CW || kind == SENSE_CCW) {
            const TPoint2d centre = MapToField(path[k].arc.Centre(), block, drill);
            m_scanner->SaveProgram(FormatC(kind == SENSE_CW ? "G02X%.4fY%.4fI%.4fJ%.4f" : "G03X%.4fY%.4fI%.4fJ%.4f",
                                           b.x, b.y, centre.x - a.x, centre.y - a.y));
        } else {
            m_scanner->SaveProgram(FormatC("G01X%.4fY%.4f", b.x, b.y));
        }
    }
    m_scanner->SaveProgram(FormatC("M1D%d", m_layerMark.laserOnDelay));
}

// Feeds mapped points, so the angle is measured as the scanner will draw it. SendDrill hands over
// the first piece itself and uses this for each later one.
void DVCutter::TrackCorner(const TSmoothPathVertex& vertex, const DVBlock& block, const DVDrill& drill) {
    const TPoint2d p = MapToField(vertex.point, block, drill);
    if (vertex.arc.nSense == SENSE_CW || vertex.arc.nSense == SENSE_CCW) {
        const TPoint2d centre = MapToField(vertex.arc.Centre(), block, drill);
        m_corner->AddArc(p.x, p.y, centre.x, centre.y, vertex.arc.nSense == SENSE_CW);
    } else {
        m_corner->AddLine(p.x, p.y);
    }
}
