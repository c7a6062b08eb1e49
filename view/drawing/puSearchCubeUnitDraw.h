#pragma once
// The debug view of a search cube (model/search/puSearchCubeUnit) in the
// current OpenGL context.

#include <cstdint>

class TSearchCube3D;

// Wire frame of the occupied cells: the cell edges scaled by Scale *
// CellSize, in the colour of Colour's three low bytes (red first).
void DrawCells(const TSearchCube3D& Cube, int32_t Colour, float Scale);
