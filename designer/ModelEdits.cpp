// The model-editing commands of the designer: each turns what the host
// picked into arguments of one model-editor operation, applies it to the
// design's tank and shows the result in a newly made 2D model view.
//
// An edit that fails half-way (an exception from the model or the kernel)
// leaves nothing behind: the tank is put back as it was and the model view
// redrawn as it stood.
#include "designer/TankDesigner.h"
#include "model/BoardItems.h"
#include "modelview/PlanSketchDrawer.h"
#include "modelview/TankModel2DView.h"
#include "platform/CadGeometry.h"

#include <boost/make_shared.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <typeinfo>

namespace {

// How an edit ended.
enum class EditEnd {
  // RunEdit returns true only for kDone. kRefused differs from kStop in that it still renumbers
  // the boards and clears m_reinDesigned, and kFailed is the only end that swaps the saved tank
  // back.
  kStop,     // stopped before changing anything: no redraw
  kDone,     // applied: redraw
  kRefused,  // reached its end without a change (the model refused): redraw
  kFailed,   // failed after a change: roll back
};

// Exact type match: a class derived from Board is rejected, and null gives false.
bool IsExactBoard(const ObjectPtr& object) { return object && typeid(*object) == typeid(Board); }

// This is a linear search with operator==. For BoardPtr that means the same object. For a vector
// of boards the elements are compared in order, so the same boards in another order count as a new
// item.
template <class T>
void AppendOnce(std::vector<T>& list, const T& item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// The elevation is scaled by 1000 and half the slab thickness is taken off it. A top elevation of
// 4.5 with a thickness of 300 gives 4500 - 150 = 4350.
double SlabLevel(const GeometrySettings& g, bool top) {
  return top ? g.GetTopElevation() * 1000.0 - g.GetTopSlabThickness() * 0.5
             : g.GetBottomElevation() * 1000.0 - g.GetBottomSlabThickness() * 0.5;
}

// Walls start at the level of the bottom slab, not at the bottom elevation itself.
double WallBase(const GeometrySettings& g) { return SlabLevel(g, false); }

// Numbers each kind of board 1, 2, ... in the order of the numbers they
// carry (boards made by an edit carry numbers above the others'), the
// tank's order breaking ties.
void NumberBoardsInOrder(Tank& tank) {
  // The loop variable is a copy of each list, so the tank's order is not changed, but SetNumber
  // acts on the shared boards. Walls numbered 1, 3 and 7 become 1, 2 and 3; equal numbers keep the
  // tank's order because the sort is stable.
  for (std::vector<BoardPtr> boards : {tank.GetWalls(), tank.GetBottomSlabs(), tank.GetTopSlabs()}) {
    std::stable_sort(boards.begin(), boards.end(),
                     [](const BoardPtr& a, const BoardPtr& b) { return a->GetNumber() < b->GetNumber(); });
    for (std::size_t i = 0; i < boards.size(); ++i) boards[i]->SetNumber(static_cast<int>(i) + 1);
  }
}

// Empty when every opening of every board lies inside its board; otherwise
// which one does not.
std::string OpeningOutside(const Tank& tank) {
  // The board is passed as both arguments, with an identity point mapping. The first board that
  // fails gives its reason followed by its number.
  for (const BoardPtr& board : tank.GetBoards()) {
    std::string why;
    if (!model_items::OpeningsFit(*board, *board, [](const _3dPoint& p) { return p; }, &why))
      return why + " (board " + std::to_string(board->GetNumber()) + ")";
  }
  return {};
}

}  // namespace

// The model view is made anew on every redraw. A false zoom leaves m_zoomOnRedraw as the new view
// holds it.
void TankDesigner::RedrawModel2D(int planKind, int labelMode, bool zoom) {
  TankModel2DView* view = RecreateModel2DView();
  view->m_planKind = planKind;
  view->m_labelMode = labelMode;
  if (zoom) view->m_zoomOnRedraw = true;
  view->Redraw(GetTank());
}

// The edit runs on the live tank, with a copy taken beforehand. An exception puts the copy back
// and is thrown on, so the caller sees the error with the tank unchanged. After the edit the end
// value chooses between renumbering, redraw, rollback and the result returned.
template <class Edit>
bool TankDesigner::RunEdit(Edit edit, int planKind, int labelMode, bool zoom) {
  Tank& tank = GetTank();
  Tank saved(tank);
  // The edit lambdas set this note on stops and failures, so it is cleared first to keep an
  // earlier edit's note from showing.
  m_lastEditNote.clear();
  // The view is redrawn with the plan kind and label mode of the first TankModel2DView found in
  // m_views, not those passed to RunEdit. With no such view, nothing is redrawn.
  auto rollBack = [&] {
    tank.Swap(saved);
    // The model view drew objects of the abandoned tank: draw it again as it
    // stood, from the restored one.
    for (const TankViewPtr& v : m_views)
      if (auto* plan = dynamic_cast<TankModel2DView*>(v.get())) {
        // Only the first model view found is redrawn.
        RedrawModel2D(plan->m_planKind, plan->m_labelMode);
        break;
      }
  };
  EditEnd end = EditEnd::kStop;
  try {
    end = edit(tank);
  } catch (...) {
    rollBack();
    throw;
  }
  // A model edit outdates the reinforcement designed for the tank before it.
  if (end == EditEnd::kDone || end == EditEnd::kRefused) m_reinDesigned = false;
  // One numbering of the boards everywhere: the plan's labels, the messages
  // and the board names a user types ("wall 3") number each kind 1, 2, ...
  // An edit keeps the order of the boards it leaves (a board it rebuilt
  // keeps its place) and numbers the boards it made after them, so that
  // boards an edit removed close their gap.
  if (end == EditEnd::kDone || end == EditEnd::kRefused) NumberBoardsInOrder(tank);
  // kFailed reaches here without renumbering or clearing m_reinDesigned, because the copy taken
  // before the edit is swapped back.
  switch (end) {
    case EditEnd::kStop: return false;
    case EditEnd::kFailed: rollBack(); return false;
    case EditEnd::kDone: RedrawModel2D(planKind, labelMode, zoom); return true;
    case EditEnd::kRefused: RedrawModel2D(planKind, labelMode, zoom); return false;
  }
  // This is reached only by an end value outside the four cases.
  return false;
}

void TankDesigner::DropLastUndoState() { m_modeler.DropLastUndo(); }

// A single line has both ends snapped to existing walls (mode 3). For several lines, only the
// start of the first line is taken from snaps (mode 1) and only the end of the last line (mode 2);
// the lines in between pass through unchanged.
bool TankDesigner::AddWalls(const std::vector<Segment2d>& run, const std::vector<double>& heights,
                            const std::vector<double>& thicknesses, int planKind, int labelMode) {
  return RunEdit(
      [&](Tank& tank) {
        const std::size_t n = run.size();
        // An empty run stops before any change.
        if (n < 1) return EditEnd::kStop;
        const double base = WallBase(GetSettings().GetGeometrySettings());
        std::vector<Segment2d> lines;
        if (n == 1) {
          _2dPoint start = run[0].start, end = run[0].end;
          Segment2d line = run[0];
          if (m_modeler.SnapToExistingWalls(tank, start, end, 3)) line = {start, end};
          lines.push_back(line);
        } else {
          Segment2d first = run.front();
          _2dPoint s = first.start, e = first.end;
          if (m_modeler.SnapToExistingWalls(tank, s, e, 1)) first.start = s;
          // s is reset to the start that may have been snapped, and e to the original end, before
          // the second snap, which can override the first.
          s = first.start;
          e = run.front().end;
          if (m_modeler.SnapWallLineEnds(run, thicknesses, s, e, 1)) first.start = s;
          lines.push_back(first);
          for (std::size_t i = 1; i + 1 < n; ++i) lines.push_back(run[i]);
          Segment2d last = run.back();
          s = last.start;
          e = last.end;
          if (m_modeler.SnapToExistingWalls(tank, s, e, 2)) last.end = e;
          // As for the first line: the second snap starts from the original start and the end that
          // may have been snapped.
          s = run.back().start;
          e = last.end;
          if (m_modeler.SnapWallLineEnds(run, thicknesses, s, e, 2)) last.end = e;
          lines.push_back(last);
        }
        // The edit counts as done only when AddWallBoards reports at least one board added.
        return m_modeler.AddWallBoards(lines, heights, thicknesses, base, tank) > 0 ? EditEnd::kDone
                                                                                    : EditEnd::kRefused;
      },
      planKind, labelMode);
}

bool TankDesigner::AddWall(const WallLineRecord& line, int planKind, int labelMode) {
  return RunEdit(
      [&](Tank& tank) {
        // A wall needs a thickness and a height.
        if (!(line.thickness > 0) || !(line.height > 0)) return EditEnd::kStop;
        WallLineRecord r = line;
        _2dPoint start(r.startX, r.startY), end(r.endX, r.endY);
        if (m_modeler.SnapToExistingWalls(tank, start, end, 3)) {
          r.startX = start.x;
          r.startY = start.y;
          r.endX = end.x;
          r.endY = end.y;
        }
        // Success is judged by the number of components growing. An AddWall that leaves the count
        // unchanged ends as kRefused.
        const std::size_t before = tank.GetComponents().size();
        m_modeler.AddWall(r, WallBase(GetSettings().GetGeometrySettings()), tank);
        return tank.GetComponents().size() > before ? EditEnd::kDone : EditEnd::kRefused;
      },
      planKind, labelMode);
}

bool TankDesigner::AddHole(const ObjectPtr& picked, const ObjectPtr& board, int planKind, int labelMode,
                           std::string* reason) {
  return RunEdit(
      [&](Tank& tank) {
        // A refusal reason from the modeler goes straight to the caller's reason string.
        return m_modeler.AddHole(picked, board, tank, reason) ? EditEnd::kDone : EditEnd::kRefused;
      },
      planKind, labelMode);
}

bool TankDesigner::AddNotch(const ObjectPtr& picked, int code, const std::vector<ObjectPtr>& boards, int planKind,
                            int labelMode) {
  return RunEdit(
      [&](Tank& tank) {
        // Success is judged by the number of holes on the given boards growing. Objects that are
        // not boards are left out of both counts.
        std::size_t before = 0, after = 0;
        for (const ObjectPtr& b : boards)
          if (auto board = boost::dynamic_pointer_cast<Board>(b)) before += board->GetHoles().size();
        m_modeler.AddNotch(picked, code, boards, tank);
        for (const ObjectPtr& b : boards)
          if (auto board = boost::dynamic_pointer_cast<Board>(b)) after += board->GetHoles().size();
        return after > before ? EditEnd::kDone : EditEnd::kRefused;
      },
      planKind, labelMode);
}

bool TankDesigner::EditBoardHoles(const std::vector<int>& indices, const int* kind,
                                  const std::vector<BoardPtr>& boards, int planKind, int labelMode) {
  return RunEdit(
      [&](Tank&) {
        // This always ends as kDone; a failure shows up only as an exception, which rolls the tank
        // back.
        m_modeler.EditBoardHoles(indices, kind, boards);
        return EditEnd::kDone;
      },
      planKind, labelMode);
}

bool TankDesigner::AddBoardObject(const ObjectPtr& object, const BoardPtr& board, int planKind, int labelMode) {
  return RunEdit(
      [&](Tank&) {
        m_modeler.AddBoardObject(object, board);
        return EditEnd::kDone;
      },
      planKind, labelMode);
}

bool TankDesigner::AddBoardObjects(const std::vector<ObjectPtr>& objects, const BoardPtr& board, int planKind,
                                   int labelMode) {
  return RunEdit(
      [&](Tank&) {
        // The objects are added one at a time. An exception part-way rolls back the whole list,
        // including the objects already added.
        for (const ObjectPtr& object : objects) m_modeler.AddBoardObject(object, board);
        return EditEnd::kDone;
      },
      planKind, labelMode);
}

bool TankDesigner::RemoveBoardObject(const ObjectPtr& object, const BoardPtr& board, int planKind, int labelMode) {
  return RunEdit(
      [&](Tank&) {
        m_modeler.RemoveBoardObject(object, board);
        return EditEnd::kDone;
      },
      planKind, labelMode);
}

// This redraws without an edit, without zoom, and always returns true.
bool TankDesigner::ShowModel2D(int planKind, int labelMode) {
  RedrawModel2D(planKind, labelMode);
  return true;
}

// Picked handles that resolve to no exact Board are skipped, and each board is kept once. The
// outline check runs over all boards before any is moved, so a short outline stops the edit with
// nothing changed.
bool TankDesigner::ChangeSlabLevels(EntityHandleList picked, int level, int planKind, int labelMode) {
  return RunEdit(
      [&](Tank& tank) {
        std::vector<BoardPtr> boards;
        for (const EntityHandle& handle : picked) {
          BoardPtr board;
          if (GetBoardOfEntity(handle, &board)) AppendOnce(boards, board);
        }
        // Every slab must have an outline to be moved: checked before any
        // slab moves.
        for (const BoardPtr& board : boards)
          if (board->GetOutlinePoints().size() < 3) return EditEnd::kStop;
        bool moved = false;
        for (const BoardPtr& board : boards) {
          std::vector<_3dPoint> outline;
          board->GetOutline(outline);
          // The upper face of the slab goes to the level: the mid-plane lies
          // the slab's own upper face offset below it (the face turned up in
          // the rebuilt slab).
          const double up = board->GetNormal().z >= 0 ? board->GetUpperOffset() : board->GetLowerOffset();
          const double z = level - up;
          _3dPoint origin = board->GetOrigin();
          origin.z = z;
          // The local x axis runs along the first outline edge, and y is that edge turned +90° in
          // plan. Neither vector is normalised here.
          const _3dPoint& P0 = outline[0];
          const _3dPoint& P1 = outline[1];
          const _3dVector x(P1.x - P0.x, P1.y - P0.y, 0.0);
          const _3dVector y(P0.y - P1.y, P1.x - P0.x, 0.0);
          std::vector<_2dPoint> local;
          // Each point is first moved to the new z, then converted to the local frame.
          for (_3dPoint p : outline) {
            p.z = z;
            local.push_back(g_VekGeometryComm.WorldToLocal2d(origin, x, y, p));
          }
          SlabLevelEdit edit{board, origin, x, y, local,
                             static_cast<double>(GetSettings().GetGeometrySettings().GetWallThickness()), &tank};
          // moved is set if any slab moved, even when others refuse.
          if (m_modeler.ModifySlabLevel(edit)) moved = true;
        }
        // Walls cut short by a moved slab must keep their openings.
        if (const std::string outside = OpeningOutside(tank); !outside.empty()) {
          m_lastEditNote = outside;
          return EditEnd::kFailed;
        }
        return moved ? EditEnd::kDone : EditEnd::kRefused;
      },
      planKind, labelMode);
}

bool TankDesigner::ChangeSlabLevel(ObjectPtr slab, _3dPoint origin, _3dVector xAxis, _3dVector yAxis,
                                   std::vector<_2dPoint> localOutline, int planKind, int labelMode) {
  return RunEdit(
      [&](Tank& tank) {
        // The frame comes from the caller. Only an exact Board is accepted.
        if (!IsExactBoard(slab)) return EditEnd::kStop;
        SlabLevelEdit edit{boost::static_pointer_cast<Board>(slab), origin, xAxis, yAxis, localOutline,
                           static_cast<double>(GetSettings().GetGeometrySettings().GetWallThickness()), &tank};
        if (!m_modeler.ModifySlabLevel(edit)) return EditEnd::kRefused;
        if (const std::string outside = OpeningOutside(tank); !outside.empty()) {
          m_lastEditNote = outside;
          return EditEnd::kFailed;
        }
        return EditEnd::kDone;
      },
      planKind, labelMode);
}

bool TankDesigner::RebuildSlabs(int slabKind, int labelMode) {
  return RunEdit(
      [&](Tank& tank) {
        const GeometrySettings& g = GetSettings().GetGeometrySettings();
        // Any non-zero slabKind means top slabs. slabKind is also passed on as the plan kind, with
        // zoom set.
        const bool top = slabKind != 0;
        m_modeler.RebuildSlabsOfKind(SlabLevel(g, top), top ? g.GetTopSlabThickness() : g.GetBottomSlabThickness(),
                                     top, tank);
        return EditEnd::kDone;
      },
      slabKind, labelMode, true);
}

bool TankDesigner::EditObjectPair(const EntityHandle& a, const EntityHandle& b, int planKind, int labelMode) {
  return RunEdit(
      [&](Tank& tank) {
        ObjectPtr A, B;
        // The edit stops when either handle does not resolve, resolves to null, or both handles
        // give the same object.
        if (!GetObjectOfEntity(a, &A) || !GetObjectOfEntity(b, &B) || !A || !B || A == B) return EditEnd::kStop;
        m_modeler.EditObjectPair(A, B, tank);
        return EditEnd::kDone;
      },
      planKind, labelMode);
}

bool TankDesigner::SplitBoard(const EntityHandle& picked, _3dLine line, int planKind, int labelMode) {
  return RunEdit(
      [&](Tank& tank) {
        BoardPtr board;
        if (!GetBoardOfEntity(picked, &board)) return EditEnd::kStop;
        return m_modeler.SplitBoard(board, line, tank) ? EditEnd::kDone : EditEnd::kRefused;
      },
      planKind, labelMode);
}

bool TankDesigner::EditComponentUnits(const EntityHandle& picked, int planKind, int labelMode) {
  return RunEdit(
      [&](Tank& tank) {
        ObjectPtr object;
        if (!GetObjectOfEntity(picked, &object) || !object ||
            typeid(*object) != typeid(StructureComponentUnits))
          return EditEnd::kStop;
        // Only an object whose exact type is StructureComponentUnits is accepted.
        m_modeler.EditComponentUnits(boost::static_pointer_cast<StructureComponentUnits>(object), tank);
        return EditEnd::kDone;
      },
      planKind, labelMode);
}

bool TankDesigner::JoinWalls(const EntityHandle& a, const EntityHandle& b, int planKind, int labelMode,
                             std::string* reason) {
  return RunEdit(
      [&](Tank& tank) {
        std::vector<BoardPtr> A, B;
        GetBoardsOfEntity(a, A);
        // Each pick must belong to exactly one board. None and several get different reasons, and
        // the edit stops before JoinWalls is reached.
        if (A.size() != 1) {
          if (reason) *reason = A.empty() ? "the first pick is no wall" : "the first pick belongs to several boards";
          return EditEnd::kStop;
        }
        GetBoardsOfEntity(b, B);
        if (B.size() != 1) {
          if (reason) *reason = B.empty() ? "the second pick is no wall" : "the second pick belongs to several boards";
          return EditEnd::kStop;
        }
        return m_modeler.JoinWalls(A.front(), B.front(), tank, reason) ? EditEnd::kDone : EditEnd::kRefused;
      },
      planKind, labelMode);
}

bool TankDesigner::AddSlabAt(_2dPoint point, int slabKind, int labelMode) {
  return RunEdit(
      [&](Tank& tank) {
        const GeometrySettings& g = GetSettings().GetGeometrySettings();
        const bool top = slabKind != 0;
        // One slab of a kind to a cell: a second would count its weight,
        // soil and loads twice.
        const std::vector<BoardPtr> slabs = top ? tank.GetTopSlabs() : tank.GetBottomSlabs();
        for (std::size_t i = 0; i < slabs.size(); ++i) {
          std::vector<_2dPoint> plan;
          for (const _3dPoint& p : slabs[i]->GetOutlinePoints()) plan.emplace_back(p.x, p.y);
          // A result not below zero counts as the point already being covered by a slab; outlines
          // with fewer than three points are ignored.
          if (plan.size() >= 3 && g_VekGeometryComm.PointInPolygon2d(plan, point) >= 0) {
            m_lastEditNote = fmt::format("{} slab {} already lies at ({:.0f}, {:.0f})", top ? "top" : "bottom", i + 1,
                                         point.x, point.y);
            return EditEnd::kStop;
          }
        }
        // When AddSlabFromLines fails the end is kStop, not kRefused, so there is no redraw or
        // renumbering.
        return m_modeler.AddSlabFromLines(point, tank, top, SlabLevel(g, top),
                                          top ? g.GetTopSlabThickness() : g.GetBottomSlabThickness())
                   ? EditEnd::kDone
                   : EditEnd::kStop;
      },
      slabKind, labelMode);
}

bool TankDesigner::EditWithList(std::vector<ObjectPtr> objects, int planKind, int labelMode) {
  return RunEdit(
      [&](Tank& tank) {
        m_modeler.EditBoardList(objects, tank);
        return EditEnd::kDone;
      },
      planKind, labelMode);
}

// Duplicate picks of the same board are removed once. No board resolved ends as kRefused.
bool TankDesigner::RemoveBoards(EntityHandleList picked, int planKind, int labelMode) {
  return RunEdit(
      [&](Tank& tank) {
        std::vector<BoardPtr> boards;
        for (const EntityHandle& handle : picked) {
          BoardPtr board;
          if (GetBoardOfEntity(handle, &board)) AppendOnce(boards, board);
        }
        for (const BoardPtr& board : boards) m_modeler.RemoveBoard(board, tank);
        return boards.empty() ? EditEnd::kRefused : EditEnd::kDone;
      },
      planKind, labelMode);
}

namespace {

// Unlike GetBoardOfEntity, this collects every board owning each handle, each board once.
std::vector<BoardPtr> AllBoardsOf(const TankDesigner& designer, const EntityHandleList& picked) {
  std::vector<BoardPtr> boards;
  for (const EntityHandle& handle : picked) {
    std::vector<BoardPtr> owners;
    designer.GetBoardsOfEntity(handle, owners);
    for (const BoardPtr& b : owners) AppendOnce(boards, b);
  }
  return boards;
}

}  // namespace

// The old offsets are read before the setters run, so both the notch shift and e use them. The old
// eccentricity e is kept: with up 200 and lo 100 (e = 50), upper and lower of 200 give offsets of
// 250 and 150, and the notches shift by (400 - 300) / 2 = 50.
bool TankDesigner::SetBoardThickness(EntityHandleList picked, int upper, int lower, int planKind, int labelMode) {
  return RunEdit(
      [&](Tank&) {
        // A board needs a thickness: upper + lower not above zero is refused.
        if (upper + lower <= 0) return EditEnd::kStop;
        const std::vector<BoardPtr> boards = AllBoardsOf(*this, picked);
        for (const BoardPtr& board : boards) {
          const double up = board->GetUpperOffset(), lo = board->GetLowerOffset();
          m_modeler.OffsetNotches(board, ((upper + lower) - (up + lo)) * 0.5, true);
          const double e = (up - lo) * 0.5;
          board->SetUpperOffset(upper + e);
          board->SetLowerOffset(lower - e);
        }
        return boards.empty() ? EditEnd::kRefused : EditEnd::kDone;
      },
      planKind, labelMode);
}

// Half the thickness, w, is kept, and the offsets become w ± value. With up 200 and lo 100, w is
// 150 and the old eccentricity is 50; a value of 0 gives 150 and 150, and the notches shift by
// -50.
bool TankDesigner::SetBoardEccentricity(EntityHandleList picked, int value, int planKind, int labelMode) {
  return RunEdit(
      [&](Tank&) {
        const std::vector<BoardPtr> boards = AllBoardsOf(*this, picked);
        for (const BoardPtr& board : boards) {
          const double up = board->GetUpperOffset(), lo = board->GetLowerOffset();
          m_modeler.OffsetNotches(board, value - (up - lo) * 0.5, false);
          const double w = (up + lo) * 0.5;
          board->SetUpperOffset(w + value);
          board->SetLowerOffset(w - value);
        }
        return boards.empty() ? EditEnd::kRefused : EditEnd::kDone;
      },
      planKind, labelMode);
}

bool TankDesigner::BuildTankFromCurves(const EntityList& picked, int planKind, int labelMode,
                                       std::vector<WallLineRecord>* unpaired) {
  return RunEdit(
      [&](Tank& tank) {
        if (picked.empty()) return EditEnd::kStop;
        EntityList kept;
        // Only curves on the wall layers, of the three accepted types, reach the modeler. A null
        // settings pointer leaves the list empty.
        FilterWallCurves(picked, &GetSettings().GetModelSettings(), kept);
        const std::size_t before = tank.GetComponents().size();
        m_modeler.BuildTankFromCurves(std::vector<ObjectPtr>(kept.begin(), kept.end()), GetSettings(), tank,
                                      unpaired);
        // Success is judged by the component count growing; zoom is set on the redraw.
        return tank.GetComponents().size() > before ? EditEnd::kDone : EditEnd::kRefused;
      },
      planKind, labelMode, true);
}

bool TankDesigner::EditBoardsAndTopSlabs(EntityHandleList picked, int level, int planKind, int labelMode) {
  return RunEdit(
      [&](Tank& tank) {
        // Each handle gives one group of boards. A group with the same boards in the same order is
        // kept once.
        std::vector<std::vector<BoardPtr>> groups;
        for (const EntityHandle& handle : picked) {
          std::vector<BoardPtr> boards;
          GetBoardsOfEntity(handle, boards);
          AppendOnce(groups, boards);
        }
        bool changed = false;
        std::vector<BoardPtr> above;
        for (const std::vector<BoardPtr>& group : groups) {
          if (group.empty()) continue;
          std::vector<BoardPtr> adjoining;
          // The adjoining top slabs are collected before the group's height changes.
          m_modeler.CollectAdjoiningTopSlabs(tank, std::vector<StructureComponentPtr>(group.begin(), group.end()),
                                             adjoining);
          // Each group is measured from the level the user gave.
          int groupLevel = level;
          BoardPtr result;
          if (m_modeler.SelectStackBoardAtLevel(group, result, groupLevel, tank, above) && result) {
            if (typeid(*result) != typeid(Board)) {
              m_lastEditNote = "a picked object is no board";
              // This rolls back the changes already made for earlier groups too.
              return EditEnd::kFailed;
            }
            m_modeler.SetBoardHeight(result, groupLevel, tank);
            changed = true;
          }
          m_modeler.EditBoardPair(tank, adjoining);
        }
        // above accumulates over all groups. A non-empty list counts as a change, and
        // EditBoardList is called even when it is empty.
        if (!above.empty()) changed = true;
        m_modeler.EditBoardList(std::vector<ObjectPtr>(above.begin(), above.end()), tank);
        // A board made lower must keep its openings.
        if (const std::string outside = OpeningOutside(tank); !outside.empty()) {
          m_lastEditNote = outside;
          return EditEnd::kFailed;
        }
        return changed ? EditEnd::kDone : EditEnd::kRefused;
      },
      planKind, labelMode);
}

// This only draws; the tank is not changed. A non-positive size throws before any work is done,
// and no walls give an empty list.
EntityList TankDesigner::MakePlanSketch(int planKind, int labelMode, int width, int height) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("plan sketch: the picture needs a positive size");
  EntityList result;
  const std::vector<BoardPtr> walls = GetTank().GetWalls();
  if (walls.empty()) return result;
  double minX = g_MaxValue, maxX = -g_MaxValue, minY = g_MaxValue, maxY = -g_MaxValue;
  for (const BoardPtr& wall : walls) {
    std::vector<_3dPoint> points;
    GetBoardOutline(wall, points);
    for (const _3dPoint& p : points) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  }
  // s is model length per picture unit along the tighter axis. Walls spanning 20000 by 10000 in an
  // 800 by 600 picture give max(25, 16.67) = 25, and a text height of 225.
  const double s = std::max((maxX - minX) / width, (maxY - minY) / height);
  PlanSketchDrawer drawer;
  drawer.m_bottomSlabOverhang = GetSettings().GetGeometrySettings().GetBottomSlabOverhang();
  const int textHeight = static_cast<int>(9 * s);
  // When the text height truncates to 0, 200 is used instead.
  drawer.m_textHeight = textHeight == 0 ? 200 : textHeight;
  // The label mode of the loads picks the load picture; every other mode the
  // plan picture with openings and names.
  ModelPlanGroups groups;
  drawer.Draw(groups, GetTank(), planKind, labelMode == LabelMode::kNamesWithLoads);
  for (const EntityList& group : groups) result.insert(result.end(), group.begin(), group.end());
  return result;
}

void TankDesigner::PublishModelOutlines() {
  std::vector<std::vector<unsigned char>> flags;
  std::vector<std::vector<_3dPoint>> outlines, frames;
  std::vector<std::vector<_3dLine>> lines;
  // Only the flags, outlines and frames are passed to g_GeomAlgorithm.
  GetTank().GetOutlineLists(flags, outlines, frames, lines);
  g_GeomAlgorithm.SetTankOutlines(flags, outlines, frames);
}

// groups is appended to, not cleared. Handles that have no board are skipped. The result is true
// when any handle belongs to two or more boards.
bool TankDesigner::GroupBoardsOfEntities(const EntityHandleList& picked,
                                         std::vector<std::vector<BoardPtr>>& groups) const {
  bool several = false;
  for (const EntityHandle& handle : picked) {
    std::vector<BoardPtr> boards;
    GetBoardsOfEntity(handle, boards);
    if (boards.empty()) continue;
    if (boards.size() >= 2) several = true;
    AppendOnce(groups, boards);
  }
  return several;
}

// One list is appended per group, even when it is empty. Only exact Board items give a number.
void TankDesigner::GetBoardNumberGroups(const std::vector<std::vector<ObjectPtr>>& groups,
                                        std::vector<std::vector<int>>& out) {
  for (const auto& group : groups) {
    std::vector<int> numbers;
    for (const ObjectPtr& item : group)
      if (IsExactBoard(item)) numbers.push_back(static_cast<const Board&>(*item).GetNumber());
    out.push_back(numbers);
  }
}
