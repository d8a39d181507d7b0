// What After Effects tells an effect about the footage under its layer, and
// the change of that footage's interpretation. Host failures are thrown as
// int statuses (a missing suite as 516).
#pragma once

#include "ae_effect.h"
#include "ae_suite_handler.h"

// The classification of a layer's source.
enum FootageKind : long {
  kFootageUnknown = 0,        // interlaced with an unrecognised field order, or no footage at all
  kFootageProgressive = 1,
  kFootageLowerFirst = 2,
  kFootageUpperFirst = 3,
  kFootageComposition = 4,
  kFootagePulldown = 5
};

// Writes the kind, the composition's frame rate and, when the source tells
// one, the footage's frame rate. A source that is neither footage nor a
// composition sets the kind to 0 and the footage rate to 0.0 and throws 512.
void AE_checkCompFootageInfo(PF_InData* in_data, AEGP_SuiteHandler* suites, long* kind, double* compFrameRate,
                             double* footageFrameRate);

// Mode 1 makes the layer's footage frame-rendered, 2 lower field first, 3
// upper field first, each without pull-down. Answers 1 when the host stored
// the new interpretation, 0 when it refused, the source is no footage or the
// mode is none of these.
int AE_changeFootageType(PF_InData* in_data, AEGP_SuiteHandler* suites, long mode);
