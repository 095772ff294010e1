#pragma once
// Fills in the current frame (Frame.pixels through the row table), in
// palette indices, without clipping to the frame. A length or size of 0 or
// less draws nothing; so does a fill that would leave the screen's buffer.
#include <cstdint>

void FillRow(int32_t x, int32_t y, int32_t length, int32_t colour);
// length pixels from (x, y) down, stepping by row-table entry 1.
void FillColumn(int32_t x, int32_t y, int32_t length, int32_t colour);
// One FillRow per row, from the bottom row up.
void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour);
// Light top and left edges, dark right and bottom edges, corner colour at
// the top-right and bottom-left pixels.
void DrawFrame3D(int32_t x, int32_t y, int32_t width, int32_t height, int32_t light, int32_t dark,
                 int32_t corner);
// DrawFrame3D, then the inside filled.
void DrawPanel(int32_t x, int32_t y, int32_t width, int32_t height, int32_t fill, int32_t light, int32_t dark,
               int32_t corner);
