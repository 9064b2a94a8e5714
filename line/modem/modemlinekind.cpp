// The voice modem's row in the table of line kinds makes its line here.
#include "line/linekinds.h"
#include "line/modem/modemline.h"

std::unique_ptr<Line> MakeModemLine(const LineServices& services) {
    return std::make_unique<ModemLine>(services.comm, services.clock);
}
