// Geometry kernel: the union of many regions (Boost.Geometry multi-polygons),
// taken pairwise so that each round halves their number: N regions cost
// log N rounds of unions of like size, where adding them one by one to a
// growing union costs each the whole union so far.
#pragma once

#include <boost/geometry.hpp>

#include <cstddef>
#include <utility>
#include <vector>

namespace kernel_regions {

template <class Multi>
Multi UnionAll(std::vector<Multi> parts) {
  if (parts.empty()) return {};
  while (parts.size() > 1) {
    std::vector<Multi> next;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
      Multi u;
      boost::geometry::union_(parts[i], parts[i + 1], u);
      next.push_back(std::move(u));
    }
    if (parts.size() % 2 == 1) next.push_back(std::move(parts.back()));
    parts.swap(next);
  }
  return std::move(parts.front());
}

}  // namespace kernel_regions
