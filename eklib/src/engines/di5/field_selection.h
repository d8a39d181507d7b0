// Which field of which frame each of the deinterlace kernel's nine field
// inputs is, when five interlaced frames are deinterlaced at the middle one.
//
// The ten fields of frames 0..4 are numbered in time order: field 2k + e of
// frame k, e = 0 for the field that comes first in its frame. `upperFirst`
// non-zero: the field on row offset 0 (the rows of the window's first row's
// parity) comes first; zero: the field on row offset 1. The kept field is
// frame 2's field on row offset c, c = 0 for a non-zero `parity` and 1 for a
// zero one. Input 0 is the kept field; inputs 1..4 are the fields 1..4 steps
// earlier, inputs 5..8 those 1..4 steps later. A field of the kept field's
// parity is read with row offset c, one of the other parity with c + 1, so
// that its row k lies on the missing line between kept rows k and k + 1.
//
// Row offset o means the field whose row k is frame row o + 2k of the
// window (the field readers of image/frames/field_tiles.h take it as it is).
// Every deinterlace driver, of luma tiles, ARGB rectangles or packed RGB
// frames, chooses its fields through this one function.
#pragma once

struct FieldSource {
  int frame;      // 0..4
  int rowOffset;  // c or c + 1
};

// The row offset of the kept field.
[[nodiscard]] inline int keptRowOffset(int parity) { return parity != 0 ? 0 : 1; }

// input: 0..8 in the kernel's order (0 kept, 1..4 earlier, 5..8 later).
inline FieldSource fieldSource(int input, int parity, int upperFirst) {
  const int c = keptRowOffset(parity);
  // The order within its frame of the field on row offset class `cls`.
  auto order = [&](int cls) { return upperFirst != 0 ? cls : 1 - cls; };
  const int kept = 4 + order(c);
  const int distance = input == 0 ? 0 : (input <= 4 ? -input : input - 4);
  const int n = kept + distance;  // 0..9
  const int cls = order(n & 1);   // order() is its own inverse
  return {n / 2, cls == c ? c : c + 1};
}
