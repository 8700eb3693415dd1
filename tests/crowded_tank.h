// A covered 2×2 tank with a hatch near a wall and a door in a partition: its
// openings' texts, range figures and labels meet in the top slab plan, the
// crowded drawing of the tests of text placement.
#pragma once

inline constexpr const char* kHatchAndDoorProject = R"({
  "settings": { "model": { "has_top_slab": true } },
  "tank": {
    "origin_mm": [0, 0], "length_x_mm": 8000, "length_y_mm": 8000, "cells_x": 2, "cells_y": 2,
    "openings": [
      { "board": "top slab 1", "shape": "rectangle", "center_mm": [700, 2000], "width_mm": 700, "height_mm": 700 },
      { "board": "wall 5", "shape": "rectangle", "center_mm": [1500, 1100], "width_mm": 900, "height_mm": 2000 }
    ]
  }
})";
