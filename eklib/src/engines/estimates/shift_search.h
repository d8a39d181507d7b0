// Global shift search: the one integer motion of a run of frames or fields,
// found by comparing a window of the centre with shifted windows of its
// neighbours by the L1 norm of their difference.
//
// The search scores the shifts with two odd components inside the ranges
// (dx = 1 - rangeX, 3 - rangeX, ... below rangeX, likewise dy; dy is the
// outer loop), keeps the first smallest score, then tries the four diagonal
// neighbours of that shift in the order (-1, -1), (+1, -1), (-1, +1),
// (+1, +1), each replacing the result only when strictly better. With ranges
// of 4 and 4 that is 20 shifts instead of the 81 of a full search, and the two
// components of the result always have the same parity. Flat frames give
// (1 - rangeX, 1 - rangeY); a range below 1 leaves only the four diagonals of
// (0, 0), of which the first smallest wins.
//
// Frame-sequence members compare the frame at distance k before the centre at
// -k times the shift and the frame k after it at +k times; the field members
// compare the fields at distance d = 1..4 at d times the shift, those at odd
// distance with ref1 and those at even distance with ref0; the per-frame
// members search every neighbour on its own.
//
// Nothing is validated: every window, for every shift the search reaches
// (each component up to the range, or 1 for a range below 1, times the
// largest distance), must lie inside its frame, and the frames must have
// data. Windows are (x, y) with the given size in the frames' own steps;
// planar frames are compared on plane 0. A window below 1 x 1 scores 0 for
// every shift. Every routine returns 1.
#pragma once

#include <cstdint>

#include "image/core/image.h"

// frames: 2n + 1 records, the centre at index n. n <= 0 scores 0 everywhere.
int globalShift_8u(const Image<uint8_t> frames[], int n, int x, int y, Size size, int rangeX, int rangeY, int* outX,
                   int* outY);
int globalShift_16s(const Image<int16_t> frames[], int n, int x, int y, Size size, int rangeX, int rangeY, int* outX,
                    int* outY);
int globalShiftB_8u(const PlanarImage<uint8_t> frames[], int n, int x, int y, Size size, int rangeX, int rangeY,
                    int* outX, int* outY);
int globalShiftB_16s(const PlanarImage<int16_t> frames[], int n, int x, int y, Size size, int rangeX, int rangeY,
                     int* outX, int* outY);

// Ten fields: the two reference fields and the fields 1..4 before (M) and
// after (P) them.
int globalShiftFields_8u(const Image<uint8_t>* ref0, const Image<uint8_t>* ref1, const Image<uint8_t>* fieldM1,
                         const Image<uint8_t>* fieldM2, const Image<uint8_t>* fieldM3, const Image<uint8_t>* fieldM4,
                         const Image<uint8_t>* fieldP1, const Image<uint8_t>* fieldP2, const Image<uint8_t>* fieldP3,
                         const Image<uint8_t>* fieldP4, int x, int y, Size size, int rangeX, int rangeY, int* outX,
                         int* outY);
int globalShiftFields_16s(const Image<int16_t>* ref0, const Image<int16_t>* ref1, const Image<int16_t>* fieldM1,
                          const Image<int16_t>* fieldM2, const Image<int16_t>* fieldM3, const Image<int16_t>* fieldM4,
                          const Image<int16_t>* fieldP1, const Image<int16_t>* fieldP2, const Image<int16_t>* fieldP3,
                          const Image<int16_t>* fieldP4, int x, int y, Size size, int rangeX, int rangeY, int* outX,
                          int* outY);
int globalShiftFieldsB_8u(const PlanarImage<uint8_t>* ref0, const PlanarImage<uint8_t>* ref1,
                          const PlanarImage<uint8_t>* fieldM1, const PlanarImage<uint8_t>* fieldM2,
                          const PlanarImage<uint8_t>* fieldM3, const PlanarImage<uint8_t>* fieldM4,
                          const PlanarImage<uint8_t>* fieldP1, const PlanarImage<uint8_t>* fieldP2,
                          const PlanarImage<uint8_t>* fieldP3, const PlanarImage<uint8_t>* fieldP4, int x, int y,
                          Size size, int rangeX, int rangeY, int* outX, int* outY);

// One shift per frame: shiftX[i], shiftY[i] for i = 0 .. 2n align frame i
// alone with the centre (frame i at +shift); the centre's entries are 0.
// n < 0 writes nothing.
int globalShiftP3_8u(const PlanarImage<uint8_t> frames[], int n, int x, int y, Size size, int rangeX, int rangeY,
                     int shiftX[], int shiftY[]);
int globalShiftP3_16s(const PlanarImage<int16_t> frames[], int n, int x, int y, Size size, int rangeX, int rangeY,
                      int shiftX[], int shiftY[]);
