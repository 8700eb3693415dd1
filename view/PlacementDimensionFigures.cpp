// The dimensions of a drawing in the placement pass: each dimension's line
// moved out or in and its figure slid along it to the first place clear of
// everything; a range figure blocked by earlier range figures' lines taking
// its place before them; and, once the labels stand, a range figure a
// label's leader runs over slid along its line off it.
#include "view/PlacementPass.h"

#include <algorithm>
#include <cmath>

namespace placement {

namespace {
// How far a dimension's figure may slide either way from the middle of its
// line: a figure on its line stays between the line's ends, a step inside;
// a figure lifted clear of a short line may stand beside it, past the end
// by its width (a chain of short dimensions: a figure clear of its
// neighbour's).
double FigureRoom(const DimensionShape& s, double step) {
  return s.lifted ? 0.5 * s.length + s.width : 0.5 * (s.length - s.width) - step;
}
}  // namespace

void Pass::FileDimensionLines() {
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    Movable& mv = d.movables[m];
    if (!mv.dim) continue;
    const DimensionShape s = ShapeOf(*mv.dimShape, mv.dimShape->GetLinePoint(), board);
    if (!s.valid) continue;
    for (const Seg* seg : s.DrawnLines()) {
      Item item = LineItem(*seg, static_cast<int>(m));
      item.barrier = seg == &s.line;
      mv.filed.push_back(grid.Add(item));
    }
  }
}

void Pass::FileDimension(Movable& mv, int group, const DimensionShape& s) {
  Item text;
  text.box = s.text;
  text.text = true;
  text.height = 2.0 * mv.step;
  text.group = group;
  mv.placed.clear();
  mv.placed.push_back(grid.Add(text));
  for (const Seg* seg : s.DrawnLines()) {
    Item item = LineItem(*seg, group);
    item.barrier = seg == &s.line;
    mv.placed.push_back(grid.Add(item));
  }
}

Pass::Placed Pass::PlaceDimension(Movable& mv, int group) {
  Placed result;
  const _2dPoint line = mv.dimShape->GetLinePoint();
  const DimensionShape here = ShapeOf(*mv.dimShape, line, board);
  if (!here.valid) return result;
  result.valid = true;
  std::vector<_2dVector> offsets{_2dVector(0.0, 0.0)};
  // A range figure may have to pass the end of a bar it stands on.
  const int steps = mv.rank == 1 ? 48 : 16;
  for (int k = 1; k <= steps; ++k) {
    offsets.push_back(here.normal * (k * mv.step));
    if (mv.bothWays) offsets.push_back(here.normal * (-k * mv.step));
  }
  // At each place of the line, the figure at the middle first, then slid
  // along the line either way (a bar crossing the middle), never past
  // the line's ends.
  const double drawnShift = mv.dimShape->GetTextShift();
  std::vector<double> shifts{drawnShift};
  const double room = FigureRoom(here, mv.step);
  for (int j = 1; j * mv.step <= room; ++j)
    for (const double sign : {1.0, -1.0}) shifts.push_back(sign * j * mv.step);
  bool found = false, foundHard = false, foundLoose = false;
  _2dVector chosen(0.0, 0.0), firstHard, firstLoose;
  double chosenShift = drawnShift, firstHardShift = drawnShift, firstLooseShift = drawnShift;
  const FigureText figure = MeasureFigure(*mv.dimShape, board);
  for (const _2dVector& v : offsets) {
    for (const double shift : shifts) {
      const DimensionShape s = ShapeOf(*mv.dimShape, line + v, figure, shift);
      Item figure;
      figure.box = s.text;
      figure.text = true;
      figure.height = 2.0 * mv.step;
      for (const int id : mv.filed) grid.Kill(id);
      const Verdict verdict = Check(grid, {figure}, {s.line, s.first, s.second}, {}, d.tol);
      const bool drawn = v.GetLength() == 0.0 && shift == drawnShift;
      if (verdict.hard && (verdict.soft || drawn)) {
        chosen = v;
        chosenShift = shift;
        found = true;
        break;
      }
      // With no place where nothing hard lies, the first where no other
      // figure and no fixed text does: the labels still to be placed
      // keep off it.
      if (!verdict.hard && !foundHard && !foundLoose) {
        bool onFixed = false;
        grid.AnyNear(figure.box, d.tol, [&](const Item& it) {
          onFixed = it.text && (it.group < 0 || d.movables[static_cast<std::size_t>(it.group)].dim) &&
                    ShapesMeet(it, figure, PairTolerance(it, figure, d.tol));
          return onFixed;
        });
        if (!onFixed) {
          foundLoose = true;
          firstLoose = v;
          firstLooseShift = shift;
        }
      }
      if (verdict.hard && !foundHard) {
        foundHard = true;
        firstHard = v;
        firstHardShift = shift;
      }
    }
    if (found) break;
  }
  if (!found && foundHard) {
    chosen = firstHard;
    chosenShift = firstHardShift;
    found = true;
  } else if (!found && foundLoose) {
    chosen = firstLoose;
    chosenShift = firstLooseShift;
  }
  result.clear = found;
  Apply(mv, chosen, board);
  result.moved = chosen.GetLength() > 0.0;
  if (chosenShift != drawnShift) {
    mv.dim->SetTextShift(chosenShift);
    board.UpdateEntity(mv.dim);
    result.moved = true;
  }
  dimensionAt[static_cast<std::size_t>(group)] = {line + chosen, chosenShift};
  FileDimension(mv, group, ShapeOf(*mv.dimShape, line + chosen, board, chosenShift));
  return result;
}

bool Pass::PlaceDimensionTurn(std::size_t m, bool& clear, bool& moved) {
  Movable& mv = d.movables[m];
  const int group = static_cast<int>(m);
  const Placed placed = PlaceDimension(mv, group);
  if (!placed.valid) return false;
  clear = placed.clear;
  moved = placed.moved;
  if (!clear && mv.rank == 1) {
    // A range figure whose every place an earlier range figure's line
    // crosses: those figures give way (taken up again, and placed anew
    // after it), so that the figure with less room takes its place
    // first.
    std::vector<int> blocking;
    const DimensionShape here = ShapeOf(*mv.dimShape, mv.dimShape->GetLinePoint(), board);
    grid.Any(here.text, [&](const Item& it) {
      if (it.line && it.barrier && it.group >= 0 && it.group < group &&
          d.movables[static_cast<std::size_t>(it.group)].rank == 1 && SegMeetsBox(it.seg, here.text, d.tol) &&
          std::find(blocking.begin(), blocking.end(), it.group) == blocking.end())
        blocking.push_back(it.group);
      return false;
    });
    std::sort(blocking.begin(), blocking.end());
    if (!blocking.empty()) {
      for (const int b : blocking)
        for (const int id : d.movables[static_cast<std::size_t>(b)].placed) grid.Kill(id);
      for (const int id : mv.placed) grid.Kill(id);
      const Placed again = PlaceDimension(mv, group);
      clear = again.clear;
      moved = moved || again.moved;
      for (const int b : blocking) {
        Movable& other = d.movables[static_cast<std::size_t>(b)];
        for (const int id : other.placed) grid.Kill(id);
        const Placed anew = PlaceDimension(other, b);
        clearOf[static_cast<std::size_t>(b)] = anew.clear;
        movedOf[static_cast<std::size_t>(b)] = movedOf[static_cast<std::size_t>(b)] || anew.moved;
      }
    }
  }
  return true;
}

// The range figures are placed before the labels, whose leaders run out
// from the bars across the dimension lines standing beside the rows (a
// section's dot rows).  A figure is kept a third of a text height off the
// leaders where it can be, as the texts are kept off one another: a leader
// grazing a figure reads as running through it.
void Pass::SlideRangeFiguresOffLeaders() {
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    Movable& mv = d.movables[m];
    if (!mv.dim || mv.rank != 1 || mv.placed.empty()) continue;
    const auto [line, drawnShift] = dimensionAt[m];
    const double height = 2.0 * mv.step;
    const FigureText figure = MeasureFigure(*mv.dimShape, board);
    const auto clearAt = [&](double shift, double margin) {
      const DimensionShape s = ShapeOf(*mv.dimShape, line, figure, shift);
      Item figure;
      figure.text = true;
      figure.height = height;
      figure.box = s.text.Grown(margin * height);
      const Verdict v = Check(grid, {figure}, {}, {}, d.tol);
      return v.hard && v.soft && v.crossings == 0;
    };
    for (const int id : mv.placed) grid.Kill(id);
    const DimensionShape here = ShapeOf(*mv.dimShape, line, board, drawnShift);
    const Box near = here.text.Grown(kClearanceShare * height);
    bool ledOver = false;
    grid.Any(near, [&](const Item& it) {
      ledOver = it.line && it.leader && SegMeetsBox(it.seg, near, d.tol);
      return ledOver;
    });
    double chosen = drawnShift;
    if (ledOver && here.valid) {
      // Between the line's ends, the places nearest the figure's first.
      const double room = FigureRoom(here, mv.step);
      std::vector<double> shifts;
      for (int j = -static_cast<int>(room / mv.step); j * mv.step <= room; ++j) shifts.push_back(j * mv.step);
      std::stable_sort(shifts.begin(), shifts.end(), [&](double a, double b) {
        return std::abs(a - drawnShift) < std::abs(b - drawnShift);
      });
      bool found = false;
      for (const double margin : {kClearanceShare, 0.0}) {
        if (margin == 0.0 && clearAt(drawnShift, 0.0)) break;
        for (const double shift : shifts)
          if (clearAt(shift, margin)) {
            chosen = shift;
            found = true;
            break;
          }
        if (found) break;
      }
    }
    if (chosen != drawnShift) {
      mv.dim->SetTextShift(chosen);
      board.UpdateEntity(mv.dim);
      movedOf[m] = true;
    }
    FileDimension(mv, static_cast<int>(m), ShapeOf(*mv.dimShape, line, board, chosen));
  }
}

}  // namespace placement
