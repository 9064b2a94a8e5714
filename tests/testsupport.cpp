/*
 * Takes both paths from the environment; only the source tree has a compiled-in default.
 */
#include "tests/testsupport.h"

#include <QtGlobal>

namespace testsupport {
QString modemsimPath() { return qEnvironmentVariable("CALLNEST_MODEMSIM"); }
QString sourceDir() { return qEnvironmentVariable("CALLNEST_SOURCE", QStringLiteral(CALLNEST_SOURCE_DIR)); }
} // namespace testsupport
