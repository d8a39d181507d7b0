// All image primitive families.
#pragma once

#include "vpp/arith.h"
#include "vpp/box.h"
#include "vpp/channels.h"
#include "vpp/colour.h"
#include "vpp/compare.h"
#include "vpp/convert.h"
#include "vpp/copy.h"
#include "vpp/core.h"
#include "vpp/filter_fixed.h"
#include "vpp/filter_separable.h"
#include "vpp/lut.h"
#include "vpp/median.h"
#include "vpp/memory.h"
#include "vpp/morphology.h"
#include "vpp/norm.h"
#include "vpp/threshold.h"
