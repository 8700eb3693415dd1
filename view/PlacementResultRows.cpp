// The result rows of a drawing stacked: where the texts of several result
// sets (moments, reinforcement, crack widths) of one object stand on one
// spot, each set takes a row of its own, stepped away from the texts
// standing across them, in the order the sets are asked for.
#include "view/TextPlacement.h"

#include "view/PlacementDrawing.h"

#include <algorithm>
#include <cmath>

using namespace placement;

void StackResultRows(const TankView& view, const std::vector<int>& order, AcadViewBoard& board) {
  if (order.size() < 2) return;
  const auto rowOf = [&order](int kind) {
    for (std::size_t k = 0; k < order.size(); ++k)
      if (kind == order[k]) return static_cast<int>(k);
    return -1;
  };
  // The shown entities of the sets, by the object they label.
  EntityKindPairs kinds;
  view.ListEntityKinds(kinds);
  struct Shown {
    EntityPtr source;
    Box box;
    int row;
    double rotation;  // of a text; a mark's lines take -1
    double height;
  };
  std::vector<std::pair<const VekObject*, std::vector<Shown>>> owners;
  for (const auto& [e, kind] : kinds) {
    const int row = rowOf(kind);
    if (!e || row < 0 || !board.IsEntityVisible(e)) continue;
    const EntityPtr shape = board.GetDrawnShape(e);
    if (!shape) continue;
    const auto text = As<_Text>(shape);
    if (text && text->GetText().empty()) continue;
    Extents x;
    board.GetExtents(x, {e});
    if (x.IsEmpty()) continue;
    ObjectPtr owner;
    view.GetEntityOwner(e, owner);
    auto it = std::find_if(owners.begin(), owners.end(), [&](const auto& o) { return o.first == owner.get(); });
    if (it == owners.end()) it = owners.insert(owners.end(), {owner.get(), {}});
    it->second.push_back({e, ToBox(x), row, text ? text->GetRotation() : -1.0, text ? text->GetHeight() : 0.0});
  }
  for (auto& [owner, shown] : owners) {
    // The spots: what overlaps (or nearly touches) stands on one spot.
    std::vector<int> spot(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) spot[i] = static_cast<int>(i);
    const auto root = [&](int k) {
      while (spot[static_cast<std::size_t>(k)] != k) k = spot[static_cast<std::size_t>(k)];
      return k;
    };
    for (std::size_t i = 0; i < shown.size(); ++i)
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        const double gap = 0.3 * std::max(shown[i].height, shown[j].height);
        if (BoxesMeet(shown[i].box.Grown(gap), shown[j].box, 0.0)) {
          const int a = root(static_cast<int>(i)), b = root(static_cast<int>(j));
          if (a != b) spot[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
        }
      }
    for (std::size_t s = 0; s < shown.size(); ++s) {
      if (root(static_cast<int>(s)) != static_cast<int>(s)) continue;
      std::vector<const Shown*> members;
      for (std::size_t i = 0; i < shown.size(); ++i)
        if (root(static_cast<int>(i)) == static_cast<int>(s)) members.push_back(&shown[i]);
      const Shown* first = nullptr;
      for (const Shown* m : members)
        if (m->rotation >= 0.0 || m->height > 0.0)
          if (!first || m->row < first->row) first = m;
      if (!first) continue;
      // The spot's frame: along the first text, and across it.
      const double a = first->rotation;
      const _2dVector along(std::cos(a), std::sin(a)), up(-std::sin(a), std::cos(a));
      _2dPoint c1(0.0, 0.0), c2(0.0, 0.0);
      int n1 = 0, n2 = 0;
      for (const Shown* m : members) {
        if (m->height <= 0.0) continue;
        const double turn = std::remainder(m->rotation - a, g_Pi);
        const _2dPoint c = m->box.Centre();
        if (std::abs(turn) < 0.25 * g_Pi) {
          c1 = c1 + _2dVector(c.x, c.y);
          ++n1;
        } else {
          c2 = c2 + _2dVector(c.x, c.y);
          ++n2;
        }
      }
      // Rows step away from the texts standing across, and aside from them
      // so those texts stand in columns of their own.
      _2dVector row = up * -1.0, column(0.0, 0.0);
      if (n1 > 0 && n2 > 0) {
        const _2dVector between(c2.x / n2 - c1.x / n1, c2.y / n2 - c1.y / n1);
        if (between.Dot(up) < 0.0) row = up;
        column = between.Dot(along) < 0.0 ? along * -1.0 : along;
      }
      // The sets present on the spot, in order, one row each.
      std::vector<int> rows;
      for (const Shown* m : members) rows.push_back(m->row);
      std::sort(rows.begin(), rows.end());
      rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
      const double pitch = 1.4 * first->height;
      for (const Shown* m : members) {
        const auto rank = std::lower_bound(rows.begin(), rows.end(), m->row) - rows.begin();
        if (rank == 0) continue;
        const _2dVector v = (row + column) * (pitch * static_cast<double>(rank));
        m->source->Move(_3dVector(v.x, v.y, 0.0));
        board.UpdateEntity(m->source);
      }
    }
  }
}
