// The serial control's line events and errors, reported in the hidden result box.
#include "app/mainwindow.h"
#include "modem/modem.h"
#include "platform/serialcontrol.h"

#include <QLineEdit>

namespace {
// Not in the result table: shown as "Who Knows".
constexpr int UnknownResultCode = -32768;
} // namespace

void fmCalNst::Comm_OnComm() {
    if (!Comm || !Comm->portOpen()) return;
    QString text;
    switch (Comm->commEvent()) {
    case CommEventCode::Break:
        text = QStringLiteral("A Break was received.");
        break;
    case CommEventCode::CdTimeout:
        text = QStringLiteral(" CD (RLSD) Timeout.");
        break;
    case CommEventCode::CtsTimeout:
        text = QStringLiteral(" CTS Timeout.");
        break;
    case CommEventCode::DsrTimeout:
        text = QStringLiteral(" DSR Timeout.");
        break;
    case CommEventCode::Frame:
        text = QStringLiteral(" Framing Error");
        break;
    case CommEventCode::Overrun:
        text = QStringLiteral(" Data Lost.");
        break;
    case CommEventCode::RxOverflow:
        text = QStringLiteral(" Receive buffer overflow.");
        break;
    case CommEventCode::RxParity:
        text = QStringLiteral(" Parity Error.");
        break;
    case CommEventCode::TxFull:
        text = QStringLiteral(" Transmit buffer full.");
        break;
    case CommEventCode::CdChanged: {
        // The modem reports a call's progress when carrier detect changes: its answer is
        // waiting. A number past the 16-bit range is no code the modem has; it must not wrap
        // round onto one, so it reads as an unknown code.
        bool fits = true;
        const int code = ModemResultCode(Comm->input(), &fits);
        ShowModemResult(*this, fits ? code : UnknownResultCode);
        return;
    }
    case CommEventCode::CtsChanged:
        text = QStringLiteral("CTS changed");
        break;
    case CommEventCode::DsrChanged:
        text = QStringLiteral(" Change in the DSR line.");
        break;
    case CommEventCode::RingChanged:
        text = QStringLiteral(" Change in the Ring Indicator.");
        break;
    case CommEventCode::ReceiveThreshold:
        text = QStringLiteral(" Received RThreshold # of chars.");
        break;
    case CommEventCode::SendThreshold:
        text = QStringLiteral(" There are SThreshold number of characters in the transmit buffer.");
        break;
    default:
        return;
    }
    txResult->setText(text);
}
