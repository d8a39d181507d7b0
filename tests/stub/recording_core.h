// What the recording core library (recording_core.cpp) was called with: the
// last arguments of each video-object function, and its live objects.
#pragma once

#include <cstdint>

struct RecordedCalls {
  int inits;  // Init calls of any family
  int initFamily;  // 1: 2x, 2: deinterlacing then 2x, 3: deinterlacing
  int32_t initDuration, initTolerance;
  int initWidth, initHeight, initMode;

  int params;
  int paramFamily;
  int32_t paramDuration;
  float threshold, lumaThreshold, temporal, sharpKernel, sharpEdge;
  int nrLevel, chromaSpatial, chromaTemporal, grain;
  int lowerFieldFirst, motionCandidates;
  float diThreshold, fusion, balance;

  int procs;
  int32_t procTime;
  int procWidth, procHeight, procRowBytes;

  int frees;      // objects freed
  int freeCalls;  // kxObjFree calls, of any handle
  int live;       // objects made and not yet freed

  // Set by a test: Init answers NULL; Param and Proc answer these.
  int refuseInit;
  int paramAnswer;
  int procAnswer;
};
