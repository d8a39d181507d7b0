// The two fields of a packed RGB frame: rows of exactly width * 3 samples,
// no padding. Field parity 0 holds frame rows 0, 2, 4, ..., parity 1 rows
// 1, 3, 5, ...; a field has height / 2 rows, so with an odd height the last
// frame row belongs to neither field.
//
// putField copies the field into the frame rows of its parity, getField
// extracts them. A NULL buffer, a width below 1, a height below 2 or a parity
// other than 0 or 1 writes nothing.
#pragma once

#include <cstdint>

void putField_8uC3(int parity, unsigned char* frame, int width, int height, const unsigned char* field);
void getField_8uC3(int parity, const unsigned char* frame, int width, int height, unsigned char* field);
void putField_16uC3(int parity, uint16_t* frame, int width, int height, const uint16_t* field);
void getField_16uC3(int parity, const uint16_t* frame, int width, int height, uint16_t* field);
