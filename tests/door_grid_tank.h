// A covered 4 × 4 grid of cells with 1000 × 2000 doors whose sill is the
// bottom slab's top face, in four partitions: the fixture of the section
// tests through doors.
#pragma once

namespace door_grid_tank {

// 16 × 16 m on the wall axes, the default settings (bottom slab 400 with its
// top at −4.500, walls 300); each door centred 2000 along its wall and 1200
// above the slab's mid-plane, so its sill lies on the slab's top face.
inline constexpr const char* kDoorGrid = R"({"settings": {"model": {"has_top_slab": true}},
  "tank": {"origin_mm": [0, 0], "length_x_mm": 16000, "length_y_mm": 16000, "cells_x": 4, "cells_y": 4,
    "openings": [
      {"board": "wall 7", "shape": "rectangle", "center_mm": [2000, 1200], "width_mm": 1000, "height_mm": 2000},
      {"board": "wall 13", "shape": "rectangle", "center_mm": [2000, 1200], "width_mm": 1000, "height_mm": 2000},
      {"board": "wall 22", "shape": "rectangle", "center_mm": [2000, 1200], "width_mm": 1000, "height_mm": 2000},
      {"board": "wall 33", "shape": "rectangle", "center_mm": [2000, 1200], "width_mm": 1000, "height_mm": 2000}]}})";

}  // namespace door_grid_tank
