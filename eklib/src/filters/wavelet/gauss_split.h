// Gaussian low/high splits of the directional denoisers.
//
// A split smooths src into dst (the low-pass) and leaves src - dst in src (the
// high-pass residue), plane by plane over src's whole width x height. Every
// member returns 1, whatever the smoother answered: a sigma at or below 0.4
// smooths nothing and src still loses dst's current content.
//
//   guassLPFHPF      three planes; guassFilter's kernel and written region
//                    (dst's columns within half the kernel of the left and
//                    right edges keep their content); planes in parallel.
//   guassLPFHPF_tmp  the same on the calling thread through the caller's
//                    single float plane tmp (reallocated when smaller than
//                    src).
//   guassLPFHPF_32f  one plane: dst becomes a copy of src (reallocated to
//                    src's size when it differs), smoothed in place by
//                    gaussN_32f (through 16-bit samples), so dst is written
//                    everywhere.
//
// Where dst is smaller than src only the common part is subtracted.
// Allocation failure throws MemoryException with src unchanged.
#pragma once

#include "image/core/image.h"

[[nodiscard]] int guassLPFHPF(PlanarImage<float>& src, PlanarImage<float>& dst, float sigma);
[[nodiscard]] int guassLPFHPF_tmp(PlanarImage<float>& src, PlanarImage<float>& dst, float sigma, Image<float>& tmp);
[[nodiscard]] int guassLPFHPF_32f(Image<float>& src, Image<float>& dst, float sigma);

// One plane of guassLPFHPF, in strips of kSplitStrip rows through the
// caller's scratch tmp (w x kSplitStrip): dst = the Gaussian of src where the
// kernel reaches, src = src - dst over w x h; the same bits as guassLPFHPF.
// src and dst must be different planes. Nothing is allocated.
inline constexpr int kSplitStrip = 32;
void splitPlane_32f(float* src, int srcStep, float* dst, int dstStep, int w, int h, float sigma, float* tmp,
                    int tmpStep);
