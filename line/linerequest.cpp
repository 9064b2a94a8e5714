#include "line/linerequest.h"

void LineRequest::finish(bool ok, const GateVerdict& refusal) {
    if (m_finishing) return;
    m_finishing = true;
    m_ok = ok;
    m_refusal = refusal;
    // Queued on the request itself: one that goes with its owner is never heard of.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_reported = true;
            emit finished(m_ok);
            deleteLater();
        },
        Qt::QueuedConnection);
}
