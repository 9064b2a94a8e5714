#pragma once
// The kinds of line the program knows, one row each: the word CalNst.ini keeps, the caption
// the setup dialog's Line list shows, and how to make one. A new kind of line is a folder under
// line/ with its class, a value of LineKind and a row in linekinds.cpp; the main window, the
// setup dialog and the settings file follow the table.
#include "line/linechoice.h"

#include <QString>

#include <memory>
#include <vector>

class Clock;
class Line;
class ProfileFile;
class SerialControl;

// What a line may need from the program when it is made.
struct LineServices {
    Clock& clock;
    SerialControl* comm = nullptr;
    // The settings file, for a kind with a section of its own ([SIP]).
    const ProfileFile* ini = nullptr;
};

struct LineKindRow {
    LineKind kind;
    QString name;
    QString caption;
    std::unique_ptr<Line> (*make)(const LineServices& services);
};

// The voice modem's line lives beside the modem's settings (modem/modemline.cpp), which
// include this folder; its maker is declared here so that the table needs no include of it.
std::unique_ptr<Line> MakeModemLine(const LineServices& services);

// In the order the setup dialog lists them; the voice modem first, as the default.
const std::vector<LineKindRow>& LineKinds();
// The row of a kind; the voice modem's for a value no row has.
const LineKindRow& LineKindOf(LineKind kind);
