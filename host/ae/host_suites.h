// The suites the host hands out through its basic suite, answering for the
// active session.
#pragma once

#include "ae_suites.h"

namespace vphost {

SPBasicSuite* basicSuite();
const PF_ANSICallbacks& ansiCallbacks();

}  // namespace vphost
