// Tanks whose wall plans and sections crowd their labels: a covered
// two-cell tank of 12 × 8 m with a manhole and a pipe opening, a 3 × 3 grid
// drawn at 1:100 and a 6 × 6 grid, beside the crowded 2 × 2 tank of
// crowded_tank.h.
#pragma once

#include "tests/door_grid_tank.h"

inline constexpr const char* kTwoCellManholeProject = R"({
  "settings": { "model": { "has_top_slab": true } },
  "tank": {
    "origin_mm": [0, 0], "length_x_mm": 12000, "length_y_mm": 8000, "cells_x": 2, "cells_y": 1,
    "openings": [
      { "board": "top slab 2", "shape": "rectangle", "center_mm": [7500, 1500], "width_mm": 800, "height_mm": 800 },
      { "board": "wall 1", "shape": "circle", "center_mm": [3000, 1500], "radius_mm": 300 }
    ]
  }
})";

inline constexpr const char* kGrid3x3Project = R"({
  "settings": { "model": { "has_top_slab": true },
    "detailing": { "drawings": { "wall_plan": { "scale": 100 }, "wall_section": { "scale": 100 } } } },
  "tank": { "origin_mm": [0, 0], "length_x_mm": 12000, "length_y_mm": 12000, "cells_x": 3, "cells_y": 3 }
})";

inline constexpr const char* kGrid6x6Project = R"({
  "settings": { "model": { "has_top_slab": true } },
  "tank": { "origin_mm": [0, 0], "length_x_mm": 24000, "length_y_mm": 24000, "cells_x": 6, "cells_y": 6 }
})";

// A 4 × 4 covered grid with doors on the floor in four partitions.
inline constexpr const char* kDoorGridProject = door_grid_tank::kDoorGrid;
