// An open tank with haunches at the floor and two notches at its walls' tops:
// the fixture of the section tests through a notch.
#pragma once

namespace notched_tank {

// An open 8 × 5 m tank, walls 400 thick standing 3.7 m from the bottom
// slab's mid-plane (−0.700) to +3.000, with haunches at the floor; a
// 1500 × 500 notch at the top of wall 1 (along 3000 … 4500) and a 1000 × 300
// one in wall 4.
inline constexpr const char* kNotchedTank = R"({
  "settings": {
    "geometry": {"bottom_slab_top_elevation_m": -0.55, "tank_top_elevation_m": 3.0, "bottom_slab_thickness_mm": 300,
                 "wall_thickness_mm": 400, "bottom_slab_overhang_mm": 300},
    "model": {"has_top_slab": false},
    "geology": {"burial_depth_m": 0.6, "groundwater_depth_m": 5.0, "bearing_capacity_kpa": 120.0}
  },
  "tank": {"origin_mm": [0, 0], "length_x_mm": 8000, "length_y_mm": 5000, "cells_x": 1, "cells_y": 1,
    "notches": [
      {"board": "wall 1", "outline_mm": [[3000, 3200], [4500, 3200], [4500, 3700], [3000, 3700]]},
      {"board": "wall 4", "outline_mm": [[1500, 3400], [2500, 3400], [2500, 3700], [1500, 3700]]}
    ]}
})";

}  // namespace notched_tank
