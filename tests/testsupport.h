#pragma once
// Shared helpers of the test programs.
#include <QString>

namespace testsupport {
// The simulated modem program built next to the tests.
QString modemsimPath();
// The source tree (for shipped data files).
QString sourceDir();
} // namespace testsupport
