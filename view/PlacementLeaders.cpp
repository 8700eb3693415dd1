// The label lines and leaders of the text placement pass (see
// PlacementDrawing.h): which label line each text, bubble and leader leg of
// a label belongs to, how a leg stretches as its label moves, and the label
// lines lengthened where a text runs into its own bubble.
#include "view/PlacementDrawing.h"

#include <algorithm>

namespace placement {

LabelCarriers::LabelCarriers(Drawing& d) : m_d(d), m_carriers(d.cell, d.origin) {
  const double u = d.unit;
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    const Entry& en = d.entries[i];
    const auto line = As<_2dLine>(en.shape);
    if (!line || en.kind != kKindReinSecondLeader) continue;
    Item item = LineItem(SegOf(*line));
    item.entity = static_cast<int>(m_entry.size());
    m_carriers.Add(item);
    m_entry.push_back(static_cast<int>(i));
  }
  // The openings' texts: where each stands, and its height.
  std::vector<std::pair<_2dPoint, double>> openingTexts;
  for (const Entry& other : d.entries)
    if (other.kind == kKindOpening)
      if (const auto t = As<_Text>(other.shape)) openingTexts.emplace_back(other.box.Centre(), t->GetHeight());
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    const Entry& en = d.entries[i];
    if (en.kind != kKindOpening) continue;
    const auto line = As<_2dLine>(en.shape);
    if (!line) continue;
    const _2dPoint a = line->GetStartPoint(), b = line->GetEndPoint();
    if (std::abs(a.y - b.y) > 1e-6 * u) continue;
    const _2dPoint mid(0.5 * (a.x + b.x), a.y);
    const bool holdsText = std::any_of(openingTexts.begin(), openingTexts.end(), [&](const auto& text) {
      const _2dPoint& c = text.first;
      return std::abs(c.x - mid.x) < 0.5 * u && std::abs(c.y - mid.y) < 1.5 * text.second;
    });
    if (!holdsText) continue;
    Item item = LineItem(SegOf(*line));
    item.entity = static_cast<int>(m_entry.size());
    m_carriers.Add(item);
    m_entry.push_back(static_cast<int>(i));
  }
  m_movable.assign(m_entry.size(), -1);
  m_held.assign(2 * m_entry.size(), 0);
}

int LabelCarriers::MovableOf(int carrier) {
  Drawing& d = m_d;
  int& m = m_movable[static_cast<std::size_t>(carrier)];
  if (m < 0) {
    m = static_cast<int>(d.movables.size());
    Movable mv;
    mv.rank = 2;
    const int entry = m_entry[static_cast<std::size_t>(carrier)];
    mv.first = entry;
    mv.bodies.push_back(d.entries[static_cast<std::size_t>(entry)].source);
    mv.lines.push_back(SegOf(*As<_2dLine>(d.entries[static_cast<std::size_t>(entry)].shape)));
    d.groupOf[static_cast<std::size_t>(entry)] = m;
    d.movables.push_back(mv);
  }
  return m;
}

// A bar label's text stands over the middle of its leader, a unit and half
// its height off it (an opening's half its height); a bubble sits on the
// leader's line, its radius beyond an end.
int LabelCarriers::Near(const _2dPoint& p, double reach, double offsetA, double offsetB, bool atEnd, int kind) {
  const double u = m_d.unit;
  int best = -1;
  double least = reach;
  const Box probe{p.x - 4.0 * reach, p.y - 4.0 * reach, p.x + 4.0 * reach, p.y + 4.0 * reach};
  m_carriers.Any(probe, [&](const Item& c) {
    const bool opening =
        m_d.entries[static_cast<std::size_t>(m_entry[static_cast<std::size_t>(c.entity)])].kind == kKindOpening;
    if (opening != (kind == kKindOpening)) return false;
    const _2dVector d = c.seg.b - c.seg.a;
    const double length = d.GetLength();
    if (!(length > 0.0)) return false;
    const _2dVector t = d * (1.0 / length), n(-t.y, t.x);
    double misfit = 0.0;
    if (atEnd) {
      const double along = (p - c.seg.a).Dot(t), across = std::abs((p - c.seg.a).Dot(n));
      misfit = across + std::min(std::abs(along - length - offsetA), std::abs(-along - offsetA));
    } else {
      const _2dPoint mid(0.5 * (c.seg.a.x + c.seg.b.x), 0.5 * (c.seg.a.y + c.seg.b.y));
      const double along = std::abs((p - mid).Dot(t)), across = std::abs((p - mid).Dot(n));
      misfit = along + std::min(std::abs(across - offsetA), std::abs(across - offsetB));
    }
    // Two labels drawn on one spot: each keeps its own leader.
    misfit += 1e-6 * u * m_held[2 * static_cast<std::size_t>(c.entity) + (atEnd ? 0 : 1)];
    if (misfit < least - 1e-9 || (misfit <= least + 1e-9 && best >= 0 && c.entity < best)) {
      least = misfit;
      best = c.entity;
    }
    return false;
  });
  return best;
}

namespace {

// A leg waiting for its label line: its entry, its line as drawn, the label
// lines its end lies on, and whether that is its end (not its start).
struct Waiting {
  std::size_t entry = 0;
  Seg drawn;
  std::vector<int> carriers;
  bool endMoves = true;
  _2dPoint BarEnd() const { return endMoves ? drawn.a : drawn.b; }
};

// The centres of the dots drawn (bars cut across: a closed polyline of two
// arcs).
std::vector<_2dPoint> DotCentres(const Drawing& d) {
  std::vector<_2dPoint> dots;
  for (const Entry& en : d.entries)
    if (const auto p = As<_2dPolyline>(en.shape))
      if (p->VerNums() == 2 && p->IsClosed() && p->GetBulgeAt(0) != 0.0 && p->GetBulgeAt(1) != 0.0) {
        const _3dPoint& a = p->GetVertexAt(0);
        const _3dPoint& b = p->GetVertexAt(1);
        dots.emplace_back(0.5 * (a.x + b.x), 0.5 * (a.y + b.y));
      }
  return dots;
}

// How far a point lies off a line's run, on its left positive.
double OffRun(const _2dPoint& p, const Seg& line) {
  const _2dVector t = line.b - line.a;
  const double length = t.GetLength();
  const _2dVector r = p - line.a;
  return length > 0.0 ? (t.x * r.y - t.y * r.x) / length : r.GetLength();
}

// The leader line of entry `i` not yet part of a label (a leg waiting for
// its label line), or null.
const _2dLine* FreeLeaderLine(const Drawing& d, std::size_t i) {
  const Entry& en = d.entries[i];
  if (d.groupOf[i] >= 0 || (en.kind != kKindReinFirstLeader && en.kind != kKindOpening)) return nullptr;
  return As<_2dLine>(en.shape).get();
}

}  // namespace

// A line with one end on a label line follows it with that end.  Two labels
// drawn from one spot have leaders ending at one point, each on its own
// label line: a leader goes to the line holding fewest legs yet
// (AttachLegsByCount).  Where label lines may lie along one line and
// overlap (a section's lanes), a leg ending where they overlap goes to the
// line it starts or ends at (the first leg of a row of dots, a bar's
// leader); else, a leg from a dot, to the line holding a leg from a dot of
// the same row (its dot as far off the line's run); only then to the line
// holding fewest legs.  Dealt out by count alone, the legs of one row
// alternate between the two lines, and each line's legs fan across the
// other's.
void LabelCarriers::AttachLegs(bool overlapping) {
  if (!overlapping) {
    AttachLegsByCount();
    return;
  }
  Drawing& d = m_d;
  const double near = 1e-3 * d.unit;
  const auto carrierSeg = [&](int carrier) {
    return SegOf(*As<_2dLine>(d.entries[static_cast<std::size_t>(m_entry[static_cast<std::size_t>(carrier)])].shape));
  };
  std::vector<Waiting> legs;
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    const _2dLine* line = FreeLeaderLine(d, i);
    if (!line) continue;
    const _2dPoint ends[2] = {line->GetStartPoint(), line->GetEndPoint()};
    for (int k = 0; k < 2; ++k) {
      const _2dPoint p = ends[k];
      const Box probe{p.x - d.tol, p.y - d.tol, p.x + d.tol, p.y + d.tol};
      std::vector<int> on, atEnd;
      m_carriers.Any(probe, [&](const Item& c) {
        // Not a line both its ends lie on.
        if (PointSegDistance(p, c.seg.a, c.seg.b) <= near && PointSegDistance(ends[1 - k], c.seg.a, c.seg.b) > near)
          on.push_back(c.entity);
        return false;
      });
      if (on.empty()) continue;
      std::sort(on.begin(), on.end());
      for (const int c : on) {
        const Seg s = carrierSeg(c);
        if ((p - s.a).GetLength() <= near || (p - s.b).GetLength() <= near) atEnd.push_back(c);
      }
      legs.push_back({i, SegOf(*line), atEnd.size() == 1 ? atEnd : on, k == 1});
      break;
    }
  }
  // Each leg's line: those with one line to go to first; the others by the
  // legs each line holds, in rounds while one more settles.
  std::vector<int> lineOf(legs.size(), -1);
  std::vector<std::vector<std::size_t>> held(m_entry.size());
  bool shared = false;
  for (std::size_t k = 0; k < legs.size(); ++k) {
    if (legs[k].carriers.size() > 1) {
      shared = true;
      continue;
    }
    lineOf[k] = legs[k].carriers.front();
    held[static_cast<std::size_t>(lineOf[k])].push_back(k);
  }
  if (shared) {
    std::vector<bool> fromDot(legs.size(), false);
    const std::vector<_2dPoint> dots = DotCentres(d);
    for (std::size_t k = 0; k < legs.size(); ++k)
      fromDot[k] = std::any_of(dots.begin(), dots.end(),
                               [&](const _2dPoint& c) { return (c - legs[k].BarEnd()).GetLength() <= d.tol; });
    // Whether the legs k and j start at dots of one row beside the line c.
    const auto sameRow = [&](std::size_t k, std::size_t j, int c) {
      const Seg s = carrierSeg(c);
      return fromDot[k] && fromDot[j] && std::abs(OffRun(legs[k].BarEnd(), s) - OffRun(legs[j].BarEnd(), s)) <= d.tol;
    };
    // Each leg with one line holding a leg of its row goes there, in rounds
    // while one more does.
    for (bool more = true; more;) {
      more = false;
      for (std::size_t k = 0; k < legs.size(); ++k) {
        if (lineOf[k] >= 0) continue;
        int only = -1, count = 0;
        for (const int c : legs[k].carriers) {
          const auto& mine = held[static_cast<std::size_t>(c)];
          if (std::any_of(mine.begin(), mine.end(), [&](std::size_t j) { return sameRow(k, j, c); })) {
            only = c;
            ++count;
          }
        }
        if (count != 1) continue;
        lineOf[k] = only;
        held[static_cast<std::size_t>(only)].push_back(k);
        more = true;
      }
    }
    // The rest to the line holding fewest legs yet, in the drawing's order.
    for (std::size_t k = 0; k < legs.size(); ++k) {
      if (lineOf[k] >= 0) continue;
      for (const int c : legs[k].carriers) {
        const auto count = [&](int line) { return held[static_cast<std::size_t>(line)].size(); };
        if (lineOf[k] < 0 || count(c) < count(lineOf[k])) lineOf[k] = c;
      }
      held[static_cast<std::size_t>(lineOf[k])].push_back(k);
    }
  }
  for (std::size_t k = 0; k < legs.size(); ++k) {
    const int m = MovableOf(lineOf[k]);
    Movable& mv = d.movables[static_cast<std::size_t>(m)];
    mv.legs.push_back({As<_2dLine>(d.entries[legs[k].entry].source), legs[k].drawn, legs[k].endMoves});
    d.groupOf[legs[k].entry] = m;
  }
}

void LabelCarriers::AttachLegsByCount() {
  Drawing& d = m_d;
  const double u = d.unit;
  std::vector<int> legsHeld(m_entry.size(), 0);
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    const _2dLine* line = FreeLeaderLine(d, i);
    if (!line) continue;
    const _2dPoint ends[2] = {line->GetStartPoint(), line->GetEndPoint()};
    int found = -1;
    bool endMoves = true;
    for (int k = 0; k < 2 && found < 0; ++k) {
      const _2dPoint p = ends[k];
      const Box probe{p.x - d.tol, p.y - d.tol, p.x + d.tol, p.y + d.tol};
      int best = -1;
      m_carriers.Any(probe, [&](const Item& c) {
        if (PointSegDistance(p, c.seg.a, c.seg.b) > 1e-3 * u) return false;
        const int held = legsHeld[static_cast<std::size_t>(c.entity)];
        if (best < 0 || held < legsHeld[static_cast<std::size_t>(best)] ||
            (held == legsHeld[static_cast<std::size_t>(best)] && c.entity < best))
          best = c.entity;
        return false;
      });
      if (best >= 0) {
        const Seg& c =
            SegOf(*As<_2dLine>(d.entries[static_cast<std::size_t>(m_entry[static_cast<std::size_t>(best)])].shape));
        if (PointSegDistance(ends[1 - k], c.a, c.b) <= 1e-3 * u) continue;
        found = best;
        endMoves = k == 1;
      }
    }
    if (found < 0) continue;
    ++legsHeld[static_cast<std::size_t>(found)];
    const int m = MovableOf(found);
    Movable& mv = d.movables[static_cast<std::size_t>(m)];
    mv.legs.push_back({As<_2dLine>(d.entries[i].source), SegOf(*line), endMoves});
    d.groupOf[i] = m;
  }
}

void Apply(Movable& mv, const Try& t, AcadViewBoard& board) {
  const _2dVector& v = t.v;
  if (v.GetLength() == 0.0) return;
  const _3dVector v3(v.x, v.y, 0.0);
  for (const EntityPtr& e : mv.bodies) {
    e->Move(v3);
    board.UpdateEntity(e);
  }
  DrawLegsAt(mv, t, board);
  if (mv.dim) {
    mv.dim->SetLinePoint(mv.dim->GetLinePoint() + v);
    board.UpdateEntity(mv.dim);
  }
}

// A label's text runs into its own bubble where its box (the wider of the
// two renderings) is longer than the level leader the view drew it over:
// the leader reaches out at both ends by what is missing, the bubble moves
// out with its end and the leg from the bar follows the other end, so the
// text keeps its place with a clearance to its bubble.  Answers whether
// any label was lengthened.
bool FitLabels(const Drawing& d, AcadViewBoard& board) {
  bool fitted = false;
  const std::vector<std::vector<std::size_t>> entriesOf = EntriesOfMovables(d);
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    const Movable& mv = d.movables[m];
    if (mv.dim) continue;
    std::vector<std::size_t> texts, marks, carriers;
    for (const std::size_t i : entriesOf[m]) {
      const Entry& en = d.entries[i];
      if (As<_Text>(en.shape)) texts.push_back(i);
      else if (As<Ordinal>(en.shape)) marks.push_back(i);
      else if (en.kind == kKindReinSecondLeader && As<_2dLine>(en.shape)) carriers.push_back(i);
    }
    for (const std::size_t c : carriers) {
      const auto line = As<_2dLine>(d.entries[c].shape);
      const _2dPoint a = line->GetStartPoint(), b = line->GetEndPoint();
      const double length = (b - a).GetLength();
      if (!(length > 0.0)) continue;
      const _2dPoint mid(0.5 * (a.x + b.x), 0.5 * (a.y + b.y));
      // The bubble beyond one end, and the texts over the middle.
      for (const std::size_t k : marks) {
        const Item bubble = ShapeItem(d.entries[k], d.entries[k].box);
        const bool atEnd = (bubble.centre - b).GetLength() < (bubble.centre - a).GetLength();
        const _2dPoint end = atEnd ? b : a;
        const _2dVector t = (end - (atEnd ? a : b)) * (1.0 / length);
        if (std::abs((bubble.centre - end).Dot(_2dVector(-t.y, t.x))) > 0.5 * bubble.radius ||
            (bubble.centre - end).GetLength() > bubble.radius + d.unit)
          continue;
        double reach = -1e300;  // how far the texts over the middle reach towards the bubble
        double height = 0.0;
        std::vector<std::size_t> over;
        for (const std::size_t j : texts) {
          const Item text = ShapeItem(d.entries[j], d.entries[j].box);
          const _2dVector off = text.box.Centre() - mid;
          if (std::abs(off.Dot(t)) > 0.25 * length || std::abs(off.Dot(_2dVector(-t.y, t.x))) > d.unit + text.height)
            continue;
          _2dPoint corners[4];
          if (text.turned) std::copy(std::begin(text.corners), std::end(text.corners), corners);
          else BoxCorners(text.box, corners);
          for (const _2dPoint& p : corners) reach = std::max(reach, (p - mid).Dot(t));
          height = std::max(height, text.height);
          over.push_back(j);
        }
        if (over.empty()) continue;
        const double room = (bubble.centre - mid).Dot(t) - bubble.radius;
        const double lack = reach + kClearanceShare * height - room;
        if (!(lack > d.tol)) continue;
        // Both ends reach out by the lack: the text stays where the view
        // put it, the bubble moves out and the leg from the bar follows the
        // leader's other end.
        const _2dVector out = t * lack;
        const _2dPoint elbow = atEnd ? a : b;
        const auto source = As<_2dLine>(d.entries[c].source);
        source->SetEndPoint(source->GetEndPoint() + (atEnd ? out : out * -1.0));
        source->SetStartPoint(source->GetStartPoint() + (atEnd ? out * -1.0 : out));
        board.UpdateEntity(source);
        d.entries[k].source->Move(_3dVector(out.x, out.y, 0.0));
        board.UpdateEntity(d.entries[k].source);
        for (const Leg& leg : mv.legs) {
          const _2dPoint end = leg.endMoves ? leg.drawn.b : leg.drawn.a;
          if ((end - elbow).GetLength() > 1e-3 * d.unit) continue;
          if (leg.endMoves) leg.source->SetEndPoint(leg.source->GetEndPoint() - out);
          else leg.source->SetStartPoint(leg.source->GetStartPoint() - out);
          board.UpdateEntity(leg.source);
        }
        fitted = true;
      }
    }
  }
  return fitted;
}

}  // namespace placement
