#pragma once
// A phone link given to the program ("callnest tel:5550101", or handed over by a later copy):
// the phone file of the current folder whose number matches becomes the chosen service in a
// dialer; with none, a dialer shows the link's number in its number box. Nothing is dialled:
// the user's Pick Up does that. A link whose number holds anything but dial characters is
// refused with a message (dialer/phonelink.h).
//
// The dialer is the active one while the line is on hook; in a call, or with no dialer open,
// a new one opens. The line's country code is [Modem] CountryCode= in CalNst.ini.
#include <QString>

class fmCalNst;
class fmPhone;

// Returns the dialer that shows the link's service or number, or nullptr when the link was
// refused or no dialer could be had.
fmPhone* OpenPhoneLink(fmCalNst& frame, const QString& link);
