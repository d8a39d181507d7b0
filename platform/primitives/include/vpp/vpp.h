// All image primitive families.
#pragma once

#include "vpp/arith.h"
#include "vpp/compare.h"
#include "vpp/convert.h"
#include "vpp/copy.h"
#include "vpp/core.h"
#include "vpp/memory.h"
#include "vpp/channels.h"
#include "vpp/colour.h"
#include "vpp/threshold.h"
#include "vpp/filter_fixed.h"
#include "vpp/filter_separable.h"
#include "vpp/lut.h"
#include "vpp/median.h"
#include "vpp/morphology.h"
