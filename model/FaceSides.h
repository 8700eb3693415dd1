// Which side each face of a board lies on, in the words the calculation
// book titles its result tables with and the side columns of the analysis
// and bar tables repeat: a wall's outer (earth or air) and inner (water)
// side, a slab's top and underside, and for a wall between two cells the
// way the face looks in plan and the cell it looks into.
#pragma once

#include "platform/Structure.h"

#include <string>

// The cell a face of a wall looks into, numbered from 1 in the tank's cell
// order; 0 when it looks into none (an outer face, a slab's face).
int CellFacedBy(const Tank& tank, const Board& board, bool upper);

// A wall between two cells: neither face is an outer face and each looks
// into a cell.
bool IsPartitionWall(const Tank& tank, const Board& board);

// The side of a face in the book's words: "外侧" or "内侧" on a wall, "上侧"
// or "下侧" on a slab, and on a partition wall the way the face looks in
// plan ("左侧", "右侧" along x, "前侧", "后侧" along y) with the cell it
// faces, "左侧(池1侧)".
std::string FaceSideWords(const Tank& tank, const Board& board, bool upper);

// The face whose result table comes first: a wall's outer face, a
// partition's face toward the lower-numbered cell, a slab's top face.
bool IsFirstFaceUpper(const Tank& tank, const Board& board);
