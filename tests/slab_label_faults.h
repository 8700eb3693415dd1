// Which of the faults CountTextOverlaps names a slab plan allows: a bar's
// label (its bubble "mark N" or its bar text "…@…") lying over a bar or a
// dimension line.  On a plan too crowded for any place beside the bar clear
// of every line, the label stays by its bar over the fewest lines (on no
// text) rather than stand far from it, where no reader matches it to its
// bar.  A text or bubble on another text or bubble is never allowed.
#pragma once

#include "view/TankView.h"

#include <algorithm>
#include <string>
#include <vector>

inline bool IsSlabPlan(const TankView& view) {
  const std::string name = view.GetDrawingName();
  return name == "top slab plan" || name == "bottom slab plan";
}

inline bool BarLabelOverALine(const std::string& fault) {
  const std::size_t on = fault.find("\" on ");
  if (on == std::string::npos) return false;
  const std::string rest = fault.substr(on + 5);
  if (rest != "a bar" && rest.rfind("the dimension line of \"", 0) != 0) return false;
  const std::string subject = fault.substr(0, on + 1);
  return subject.rfind("\"mark ", 0) == 0 || subject.find('@') != std::string::npos;
}

// The faults of `what` a drawing may not show: on a slab plan those but the
// bar labels over lines, elsewhere all of them.
inline std::vector<std::string> UnallowedFaults(const TankView& view, const std::vector<std::string>& what) {
  std::vector<std::string> left;
  for (const std::string& f : what)
    if (!IsSlabPlan(view) || !BarLabelOverALine(f)) left.push_back(f);
  return left;
}
