// The drawing sorted into fixed and movable items (see PlacementDrawing.h):
// the entries with their drawn boxes, the dimensions and range figures with
// their small circles, the labels gathered on their label lines, free texts
// standing together, labels brought level joined, and how each item steps.
#include "view/PlacementDrawing.h"

#include <boost/make_shared.hpp>

#include <unordered_map>

namespace placement {

DimensionShape ShapeOf(const _2dAlignedDimension& dim, const _2dPoint& linePoint, const AcadViewBoard& board) {
  return ShapeOf(dim, linePoint, board, dim.GetTextShift());
}

FigureText MeasureFigure(const _2dAlignedDimension& dim, const AcadViewBoard& board) {
  FigureText f;
  const double length = (dim.GetSecondPoint() - dim.GetFirstPoint()).GetLength();
  if (!(length > 1e-9)) return f;
  const double h = std::abs(dim.GetTextHeight());
  const std::string shown = dim.GetDisplayText();
  f.width = CadTextWidth(shown, h, 0.7);
  f.fits = board.MeasureTextWidth(shown, h, 0.7, 0) <= length;
  return f;
}

DimensionShape ShapeOf(const _2dAlignedDimension& dim, const _2dPoint& linePoint, const AcadViewBoard& board,
                       double shift) {
  return ShapeOf(dim, linePoint, MeasureFigure(dim, board), shift);
}

DimensionShape ShapeOf(const _2dAlignedDimension& dim, const _2dPoint& linePoint, const FigureText& figure,
                       double shift) {
  DimensionShape s;
  const _2dPoint p1 = dim.GetFirstPoint(), p2 = dim.GetSecondPoint();
  _2dVector dir = p2 - p1;
  const double length = dir.GetLength();
  if (!(length > 1e-9)) return s;
  dir = dir * (1.0 / length);
  const _2dVector normal(-dir.y, dir.x);
  const double offset = (linePoint - p1).Dot(normal);
  const _2dPoint q1 = p1 + normal * offset, q2 = p2 + normal * offset;
  const double arrow = std::abs(dim.GetArrowSize()), h = std::abs(dim.GetTextHeight());
  const double side = offset >= 0.0 ? 1.0 : -1.0;
  const double gap = std::min(0.8 * arrow, 0.5 * std::abs(offset)), beyond = 0.8 * arrow;
  s.line = {q1, q2, 0.0};
  // A broken extension line: its piece reaching the dimension line, and
  // the piece by the measured point when one is drawn.
  const double reach = std::abs(offset) + beyond;
  const _2dVector out = normal * side;
  for (int end = 0; end < 2; ++end) {
    const _2dPoint p = end == 0 ? p1 : p2;
    Seg& far = end == 0 ? s.first : s.second;
    Seg& near = end == 0 ? s.firstNear : s.secondNear;
    const auto [from, to] = dim.GetExtensionBreak(end);
    const bool broken = to > from && to > gap && from < reach;
    far = {p + out * (broken ? std::min(std::max(gap, to), reach) : gap), p + out * reach, 0.0};
    near = broken && from > gap ? Seg{p + out * gap, p + out * from, 0.0} : Seg{p, p, 0.0};
  }
  s.normal = normal * side;
  double angle = std::atan2(dir.y, dir.x);
  if (angle > 0.5 * g_Pi + 1e-9) angle -= g_Pi;
  if (angle <= -0.5 * g_Pi + 1e-9) angle += g_Pi;
  const _2dVector along(std::cos(angle), std::sin(angle)), up(-std::sin(angle), std::cos(angle));
  const double w = figure.width;
  const double from = -0.5 * w, to = 0.5 * w;
  const double lift = figure.fits ? 0.4 * h : 1.9 * h;
  const _2dPoint centre = _2dPoint(0.5 * (q1.x + q2.x), 0.5 * (q1.y + q2.y)) + up * (lift + 0.5 * h) + along * shift;
  s.width = w;
  s.lifted = lift > 0.4 * h;
  s.length = length;
  s.text = {1e300, 1e300, -1e300, -1e300};
  for (const double a : {from, to})
    for (const double b : {-0.5 * h, 0.5 * h}) {
      const _2dPoint c = centre + along * a + up * b;
      s.text = {std::min(s.text.x0, c.x), std::min(s.text.y0, c.y), std::max(s.text.x1, c.x), std::max(s.text.y1, c.y)};
    }
  s.valid = true;
  return s;
}

Item ShapeItem(const Entry& en, const Box& box) {
  Item item;
  item.box = box;
  item.text = true;
  if (const auto o = boost::dynamic_pointer_cast<Ordinal>(en.shape)) {
    item.round = true;
    item.centre = box.Centre();
    item.radius = 0.5 * std::abs(o->GetDiameter());
    item.height = item.radius;
  } else if (const auto t = boost::dynamic_pointer_cast<_Text>(en.shape)) {
    item.height = t->GetHeight();
    const double quarter = std::remainder(t->GetRotation(), 0.5 * g_Pi);
    if (std::abs(quarter) > 1e-6) {
      item.turned = true;
      CadTextCorners(*t, item.corners);
    }
  }
  return item;
}

void PolylineSegs(const _2dPolyline& p, std::vector<Seg>& out) {
  const auto& v = p.GetVertices();
  const double half = 0.5 * std::abs(p.GetConstantWidth());
  for (std::size_t i = 0; i + 1 < v.size(); ++i) out.push_back({{v[i].x, v[i].y}, {v[i + 1].x, v[i + 1].y}, half});
  if (p.IsClosed() && v.size() > 2) out.push_back({{v.back().x, v.back().y}, {v.front().x, v.front().y}, half});
  if (p.IsClosed() && v.size() == 2) out.push_back({{v[0].x, v[0].y}, {v[1].x, v[1].y}, half});
}

std::string NameOf(const EntityPtr& e) {
  if (const auto t = As<_Text>(e)) return t->GetText();
  if (const auto o = As<Ordinal>(e)) return "mark " + std::to_string(o->GetNumber());
  if (const auto d = As<_2dAlignedDimension>(e)) return d->GetDisplayText();
  return "a text";
}

std::vector<std::vector<std::size_t>> EntriesOfMovables(const Drawing& d) {
  std::vector<std::vector<std::size_t>> of(d.movables.size());
  for (std::size_t i = 0; i < d.entries.size(); ++i)
    if (d.groupOf[i] >= 0) of[static_cast<std::size_t>(d.groupOf[i])].push_back(i);
  return of;
}

Drawing Sort(const EntityKindPairs& pairs, const AcadViewBoard& board, const std::vector<EntityList>& together,
             const std::vector<std::pair<EntityPtr, double>>& runs, bool overlapping) {
  Drawing d;
  d.unit = std::max(1, GetDrawingUnit());
  d.tol = 0.2 * d.unit;
  for (const auto& [entity, kind] : pairs) {
    if (!entity || !board.IsEntityVisible(entity)) continue;
    const EntityPtr shape = board.GetDrawnShape(entity);
    if (!shape) continue;
    Extents e;
    board.GetExtents(e, {entity});
    if (e.IsEmpty()) continue;
    Box box = ToBox(e);
    if (const auto text = As<_Text>(shape)) box = CadTextBox(*text);
    d.entries.push_back({entity, shape, kind, box});
  }
  d.groupOf.assign(d.entries.size(), -1);
  // The cells are a few text heights wide: the tallest text of the drawing
  // sets them (the drawing unit when there is none).
  double tallest = 0.0;
  for (const Entry& en : d.entries)
    if (const auto t = As<_Text>(en.shape)) tallest = std::max(tallest, t->GetHeight());
  d.cell = tallest > 0.0 ? 3.0 * tallest : 8.0 * d.unit;
  if (!d.entries.empty()) {
    d.origin = _2dPoint(d.entries.front().box.x0, d.entries.front().box.y0);
    for (const Entry& en : d.entries) d.origin = _2dPoint(std::min(d.origin.x, en.box.x0), std::min(d.origin.y, en.box.y0));
  }
  const double u = d.unit;

  LabelCarriers carriers(d);

  std::vector<int> freeTexts;
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    const Entry& en = d.entries[i];
    if (d.groupOf[i] >= 0) continue;
    const auto text = As<_Text>(en.shape);
    const auto mark = As<Ordinal>(en.shape);
    const auto dim = As<_2dAlignedDimension>(en.shape);
    if (dim) {
      Movable mv;
      mv.rank = en.kind == kKindRangeDimension ? 1 : 0;
      mv.bothWays = true;
      mv.length = (dim->GetSecondPoint() - dim->GetFirstPoint()).GetLength();
      mv.first = static_cast<int>(i);
      mv.dim = As<_2dAlignedDimension>(en.source);
      // The dimension as drawn when sorted, a copy of its own: placing it
      // moves the dimension, and the drawing may draw the entity itself.
      mv.dimShape = boost::make_shared<_2dAlignedDimension>(*dim);
      mv.step = 0.5 * std::abs(dim->GetTextHeight());
      mv.name = dim->GetDisplayText();
      d.groupOf[i] = static_cast<int>(d.movables.size());
      d.movables.push_back(mv);
      continue;
    }
    if ((text || mark) && IsLabelKind(en.kind)) {
      const _2dPoint c = en.box.Centre();
      int carrier = -1;
      if (text) {
        const double h = text->GetHeight();
        carrier = carriers.Near(c, u + h, u + 0.5 * h, 0.5 * h, false, en.kind);
      } else {
        carrier = carriers.Near(c, 0.5 * u + 0.5 * std::abs(mark->GetDiameter()), 0.5 * std::abs(mark->GetDiameter()), 0.0,
                              true, en.kind);
      }
      if (carrier >= 0) {
        carriers.Hold(carrier, text != nullptr);
        const int m = carriers.MovableOf(carrier);
        d.movables[static_cast<std::size_t>(m)].bodies.push_back(en.source);
        d.groupOf[i] = m;
        continue;
      }
    }
    if ((text || mark) && IsFreeTextKind(en.kind)) {
      freeTexts.push_back(static_cast<int>(i));
      continue;
    }
    if ((text || mark) && IsLabelKind(en.kind)) {
      Movable mv;
      mv.rank = 3;
      mv.first = static_cast<int>(i);
      mv.bodies.push_back(en.source);
      d.groupOf[i] = static_cast<int>(d.movables.size());
      d.movables.push_back(mv);
    }
  }
  // Result and slab labels standing side by side (a stack of result rows)
  // move together.
  {
    std::vector<int> parent(freeTexts.size());
    for (std::size_t k = 0; k < parent.size(); ++k) parent[k] = static_cast<int>(k);
    const auto root = [&](int k) {
      while (parent[static_cast<std::size_t>(k)] != k) k = parent[static_cast<std::size_t>(k)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(k)])];
      return k;
    };
    // Each group's members; two groups join only where no text of one lies
    // on a text of the other, so a group placed whole never carries a
    // text lying on another (the stacks of two places on one spot stay
    // apart and are placed each on its own).
    std::vector<std::vector<int>> members(freeTexts.size());
    std::vector<Item> shapes;
    for (std::size_t k = 0; k < freeTexts.size(); ++k) {
      members[k] = {static_cast<int>(k)};
      const Entry& en = d.entries[static_cast<std::size_t>(freeTexts[k])];
      shapes.push_back(ShapeItem(en, en.box));
    }
    const auto groupsMeet = [&](int a, int b) {
      for (const int i : members[static_cast<std::size_t>(a)])
        for (const int j : members[static_cast<std::size_t>(b)])
          if (const Item &p = shapes[static_cast<std::size_t>(i)], &q = shapes[static_cast<std::size_t>(j)];
              ShapesMeet(p, q, PairTolerance(p, q, d.tol)))
            return true;
      return false;
    };
    CellGrid near(d.cell, d.origin);
    for (std::size_t k = 0; k < freeTexts.size(); ++k) {
      const Entry& en = d.entries[static_cast<std::size_t>(freeTexts[k])];
      const Box grown = en.box.Grown(0.25 * std::min(en.box.x1 - en.box.x0, en.box.y1 - en.box.y0));
      near.Any(grown, [&](const Item& other) {
        // Only texts turned alike join (a result set's rows), and only
        // where they do not lie on each other already.
        const Entry& o = d.entries[static_cast<std::size_t>(freeTexts[static_cast<std::size_t>(other.entity)])];
        const auto ta = As<_Text>(en.shape), tb = As<_Text>(o.shape);
        const bool alike = ta && tb && std::abs(std::remainder(ta->GetRotation() - tb->GetRotation(), g_Pi)) < 1e-6;
        const Item& p = shapes[k];
        const Item& q = shapes[static_cast<std::size_t>(other.entity)];
        if (alike && BoxesMeet(other.box, grown, 0.0) && !ShapesMeet(p, q, PairTolerance(p, q, d.tol))) {
          const int a = root(static_cast<int>(k)), b = root(other.entity);
          if (a != b && !groupsMeet(a, b)) {
            const int keep = std::min(a, b), gone = std::max(a, b);
            parent[static_cast<std::size_t>(gone)] = keep;
            auto& into = members[static_cast<std::size_t>(keep)];
            auto& from = members[static_cast<std::size_t>(gone)];
            into.insert(into.end(), from.begin(), from.end());
            from.clear();
          }
        }
        return false;
      });
      Item item;
      item.box = grown;
      item.entity = static_cast<int>(k);
      near.Add(item);
    }
    std::vector<int> movableOfRoot(freeTexts.size(), -1);
    for (std::size_t k = 0; k < freeTexts.size(); ++k) {
      const int r = root(static_cast<int>(k));
      int& m = movableOfRoot[static_cast<std::size_t>(r)];
      if (m < 0) {
        m = static_cast<int>(d.movables.size());
        Movable mv;
        mv.rank = 3;
        mv.first = freeTexts[k];
        d.movables.push_back(mv);
      }
      d.movables[static_cast<std::size_t>(m)].bodies.push_back(d.entries[static_cast<std::size_t>(freeTexts[k])].source);
      d.groupOf[static_cast<std::size_t>(freeTexts[k])] = m;
    }
  }
  carriers.AttachLegs(overlapping);
  // Labels brought level (a wall's two faces) move as one item: the second
  // label's parts join the first's.
  if (!together.empty()) {
    std::unordered_map<const Entity*, std::size_t> entryOf;
    for (std::size_t i = 0; i < d.entries.size(); ++i) entryOf[d.entries[i].source.get()] = i;
    std::vector<bool> gone(d.movables.size(), false);
    // Each item's texts and bubbles, as the items join.
    std::vector<std::vector<std::size_t>> shownOf(d.movables.size());
    for (std::size_t i = 0; i < d.entries.size(); ++i)
      if (d.groupOf[i] >= 0 && (As<_Text>(d.entries[i].shape) || As<Ordinal>(d.entries[i].shape)))
        shownOf[static_cast<std::size_t>(d.groupOf[i])].push_back(i);
    std::vector<std::vector<std::size_t>> entriesOf = EntriesOfMovables(d);
    for (const EntityList& list : together) {
      int keep = -1;
      for (const EntityPtr& e : list) {
        const auto it = entryOf.find(e.get());
        if (it == entryOf.end()) continue;
        const int m = d.groupOf[it->second];
        if (m < 0 || d.movables[static_cast<std::size_t>(m)].dim) continue;
        if (keep < 0) {
          keep = m;
          continue;
        }
        if (m == keep) continue;
        // Two labels lying on each other already cannot be cleared by one
        // move: each then moves on its own.
        bool meet = false;
        for (const std::size_t i : shownOf[static_cast<std::size_t>(keep)]) {
          const Item a = ShapeItem(d.entries[i], d.entries[i].box);
          for (const std::size_t j : shownOf[static_cast<std::size_t>(m)]) {
            const Item b = ShapeItem(d.entries[j], d.entries[j].box);
            meet = ShapesMeet(a, b, PairTolerance(a, b, d.tol));
            if (meet) break;
          }
          if (meet) break;
        }
        if (meet) continue;
        Movable& into = d.movables[static_cast<std::size_t>(keep)];
        Movable& from = d.movables[static_cast<std::size_t>(m)];
        into.bodies.insert(into.bodies.end(), from.bodies.begin(), from.bodies.end());
        into.legs.insert(into.legs.end(), from.legs.begin(), from.legs.end());
        into.lines.insert(into.lines.end(), from.lines.begin(), from.lines.end());
        into.first = std::min(into.first, from.first);
        from = Movable();
        gone[static_cast<std::size_t>(m)] = true;
        for (const std::size_t i : entriesOf[static_cast<std::size_t>(m)]) d.groupOf[i] = keep;
        for (auto* of : {&shownOf, &entriesOf}) {
          auto& to = (*of)[static_cast<std::size_t>(keep)];
          auto& moved = (*of)[static_cast<std::size_t>(m)];
          to.insert(to.end(), moved.begin(), moved.end());
          moved.clear();
        }
      }
    }
    std::vector<int> renumber(d.movables.size(), -1);
    std::vector<Movable> kept;
    for (std::size_t m = 0; m < d.movables.size(); ++m)
      if (!gone[m]) {
        renumber[m] = static_cast<int>(kept.size());
        kept.push_back(std::move(d.movables[m]));
      }
    d.movables = std::move(kept);
    for (int& g : d.groupOf)
      if (g >= 0) g = renumber[static_cast<std::size_t>(g)];
  }
  // Range figures carry the small circles where their line crosses the bars.
  CellGrid rangeLines(d.cell, d.origin);
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    const Movable& mv = d.movables[m];
    if (!mv.dim || mv.rank != 1) continue;
    const DimensionShape s = ShapeOf(*mv.dimShape, mv.dimShape->GetLinePoint(), board);
    if (!s.valid) continue;
    rangeLines.Add(LineItem(s.line, static_cast<int>(m)));
  }
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    const Entry& en = d.entries[i];
    if (d.groupOf[i] >= 0 || en.kind != kKindRangeDimension) continue;
    const auto circle = As<_3dCircle>(en.shape);
    if (!circle) continue;
    const _2dPoint c(circle->GetCenter().x, circle->GetCenter().y);
    int owner = -1;
    rangeLines.Any(Box{c.x - d.tol, c.y - d.tol, c.x + d.tol, c.y + d.tol}, [&](const Item& line) {
      if (PointSegDistance(c, line.seg.a, line.seg.b) > 1e-3 * u) return false;
      if (owner < 0 || line.group < owner) owner = line.group;
      return false;
    });
    if (owner < 0) continue;
    d.movables[static_cast<std::size_t>(owner)].bodies.push_back(en.source);
    d.groupOf[i] = owner;
  }
  // The bars' segments, where a leader's fixed end may stand.
  CellGrid bars(d.cell, d.origin);
  for (const Entry& en : d.entries)
    if (const auto p = As<_2dPolyline>(en.shape); p && en.kind == kKindReinLine) {
      std::vector<Seg> segs;
      PolylineSegs(*p, segs);
      for (const Seg& seg : segs) bars.Add(LineItem(seg));
    }
  // What each movable item shows now, and how it steps.
  const std::vector<std::vector<std::size_t>> entriesOf = EntriesOfMovables(d);
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    Movable& mv = d.movables[m];
    if (mv.dim) continue;
    double height = 0.0;
    std::string markName, textName;  // named as "mark 6 14%%13114@200"
    for (const std::size_t i : entriesOf[m]) {
      const Entry& en = d.entries[i];
      if (const auto t = As<_Text>(en.shape)) {
        mv.boxes.push_back(ShapeItem(en, en.box));
        height = std::max(height, t->GetHeight());
        if (textName.empty()) textName = t->GetText();
      } else if (const auto o = As<Ordinal>(en.shape)) {
        mv.boxes.push_back(ShapeItem(en, en.box));
        height = std::max(height, 0.5 * std::abs(o->GetDiameter()));
        if (markName.empty()) markName = NameOf(en.shape);
      }
    }
    mv.name = markName.empty() ? textName : textName.empty() ? markName : markName + " " + textName;
    for (const Leg& leg : mv.legs) mv.lines.push_back(leg.drawn);
    if (!mv.legs.empty()) {
      const Leg& leg = mv.legs.front();
      const _2dVector v = leg.endMoves ? leg.drawn.b - leg.drawn.a : leg.drawn.a - leg.drawn.b;
      if (v.GetLength() > 1e-9 * u) {
        mv.out = v * (1.0 / v.GetLength());
        mv.hasOut = true;
      }
    }
    mv.step = 0.5 * (height > 0.0 ? height : 3.0 * u);
    if (mv.name.empty()) mv.name = "a label";
    if (mv.hasOut && mv.legs.size() == 1 && mv.lines.size() == 2) {
      const auto run = std::find_if(runs.begin(), runs.end(),
                                    [&](const auto& r) { return r.first.get() == mv.legs.front().source.get(); });
      if (run != runs.end()) {
        mv.runs = true;
        mv.run = run->second;
        // A label line along the leader is passed over when taken across.
        const _2dVector c = mv.lines.front().b - mv.lines.front().a;
        if (std::abs(c.x * mv.out.y - c.y * mv.out.x) <= 1e-6 * std::max(c.GetLength(), u))
          mv.along = std::abs(c.Dot(mv.out));
      }
    }
    if (mv.hasOut && mv.legs.size() == 1 && !mv.runs) {
      const Leg& leg = mv.legs.front();
      const _2dPoint fixed = leg.endMoves ? leg.drawn.a : leg.drawn.b;
      // Only where the leader starts on one bar alone: where bars cross or
      // lie on each other, which one it labels is not known here.
      const Seg* longest = nullptr;
      double longestLength = 0.0;
      int on = 0;
      bars.Any(Box{fixed.x - d.tol, fixed.y - d.tol, fixed.x + d.tol, fixed.y + d.tol}, [&](const Item& bar) {
        if (PointSegDistance(fixed, bar.seg.a, bar.seg.b) > d.tol) return false;
        ++on;
        longest = &bar.seg;
        longestLength = (bar.seg.b - bar.seg.a).GetLength();
        return on > 1;
      });
      if (on == 1 && longestLength > 0.0) {
        const _2dVector e = (longest->b - longest->a) * (1.0 / longestLength);
        const _2dPoint mid(0.5 * (longest->a.x + longest->b.x), 0.5 * (longest->a.y + longest->b.y));
        const _2dVector w = e * (-2.0 * (fixed - mid).Dot(e));
        // Only a slide as far as a few text heights is another place.
        if (w.GetLength() > 8.0 * mv.step) {
          mv.slide = w;
          mv.slides = true;
        }
      }
    }
  }
  std::stable_sort(d.movables.begin(), d.movables.end(), [](const Movable& a, const Movable& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.length != b.length) return a.length > b.length;
    // Labels with more legs (two labels brought level) are the hardest to
    // place: they go before single labels.
    if (a.legs.size() != b.legs.size()) return a.legs.size() > b.legs.size();
    return a.first < b.first;
  });
  // Entries point at their item by position after the sort.
  {
    // Re-derive the group of each entry from the bodies and legs lists.
    std::unordered_map<const Entity*, int> at;
    for (std::size_t m = 0; m < d.movables.size(); ++m) {
      for (const EntityPtr& e : d.movables[m].bodies) at[e.get()] = static_cast<int>(m);
      for (const Leg& l : d.movables[m].legs) at[l.source.get()] = static_cast<int>(m);
      if (d.movables[m].dim) at[d.movables[m].dim.get()] = static_cast<int>(m);
    }
    for (std::size_t i = 0; i < d.entries.size(); ++i) {
      const auto it = at.find(d.entries[i].source.get());
      d.groupOf[i] = it == at.end() ? -1 : it->second;
    }
  }
  return d;
}

namespace {
// About how many items a pass over the drawing files at first, for room
// taken at once: its fixed entities (a polyline by its segments), and each
// movable item's texts, bubbles and lines (a dimension's drawn lines).
std::size_t ItemsToFile(const Drawing& d) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    if (d.groupOf[i] >= 0) continue;
    const Entity* shape = d.entries[i].shape.get();
    if (const auto* p = dynamic_cast<const _2dPolyline*>(shape)) {
      const std::size_t vertices = p->GetVertices().size();
      count += (vertices > 1 ? vertices - 1 : 0) + (p->IsClosed() && vertices > 1 ? 1 : 0);
    } else {
      ++count;
    }
  }
  for (const Movable& mv : d.movables) count += mv.boxes.size() + mv.lines.size() + (mv.dim ? 5 : 0);
  return count;
}
}  // namespace

// Files the fixed entities: texts and bubbles, bars with their width, and
// the other lines as outlines to keep clear of where possible.
void FileFixed(const Drawing& d, CellGrid& grid) {
  // The fixed items and those the pass files first, in room taken at once:
  // a grid grown item by item copies its items over and over.
  grid.Reserve(grid.Filed() + ItemsToFile(d));
  std::vector<Seg> segs;
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    if (d.groupOf[i] >= 0) continue;
    const Entry& en = d.entries[i];
    Item item;
    item.entity = static_cast<int>(i);
    if (As<_Text>(en.shape) || As<Ordinal>(en.shape)) {
      Item shape = ShapeItem(en, en.box);
      shape.entity = item.entity;
      grid.Add(shape);
      continue;
    }
    segs.clear();
    if (const auto p = As<_2dPolyline>(en.shape)) PolylineSegs(*p, segs);
    else if (const auto l = As<_2dLine>(en.shape)) segs.push_back(SegOf(*l));
    else {
      item.box = en.box;
      item.hard = false;
      grid.Add(item);
      continue;
    }
    for (const Seg& s : segs) {
      item.line = true;
      item.seg = s;
      item.box = s.Bounds();
      item.hard = en.kind == kKindReinLine;
      item.barrier = en.kind == kTitleKind;
      grid.Add(item);
    }
  }
}

}  // namespace placement
