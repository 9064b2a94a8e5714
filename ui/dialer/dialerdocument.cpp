/*
 * Holds the listed services and swaps in the entries and conversion table of the chosen one.
 * load() takes an index such as indexOfFile() or addHeader() gives; current() and entryAt() return
 * pointers into the vectors, good only until those change.
 */
#include "ui/dialer/dialerdocument.h"

DialerDocument::DialerDocument(QObject* owner)
    : m_owner(owner), m_shownService(new QObject(owner)) {}

// The token is the owner's child: the owner deletes it.
DialerDocument::~DialerDocument() = default;

int DialerDocument::indexOfFile(const QString& fileName) const {
    // The comparison is exact, case included; of duplicates the first wins.
    for (int i = 0; i < m_headers.size(); ++i)
        if (m_headers[i].FileName == fileName) return i;
    return -1;
}

int DialerDocument::addHeader(const ServiceHeader& header) {
    m_headers.append(header);
    return int(m_headers.size()) - 1;
}

const ServiceHeader* DialerDocument::current() const {
    // With an empty list the initial index 0 gives nullptr.
    return m_currentHeader >= 0 && m_currentHeader < m_headers.size() ? &m_headers[m_currentHeader]
                                                                      : nullptr;
}

const CommandEntry* DialerDocument::entryAt(int e) const {
    return e >= 0 && e < m_entries.size() ? &m_entries[e] : nullptr;
}

void DialerDocument::load(int index, PhoneFileProblems* problems) {
    m_currentHeader = index;
    // Deleting the token drops its connections before the entries are replaced.
    delete m_shownService;
    m_shownService = new QObject(m_owner);
    // The index must be within the list here.
    const ServiceHeader header = m_headers[index];
    bool failed = false;
    m_entryCount = ReadCommandEntries(header.FileName, m_entries, problems, &failed);
    // The vector's size wins: 5 reported but 3 read gives 3.
    if (m_entryCount != m_entries.size()) m_entryCount = static_cast<int>(m_entries.size());
    LoadConversionTable(header.AlphaFile, m_conversion, problems);
    m_lastShownEntry = 0;
}

void DialerDocument::close() {
    QObject::disconnect(m_shownService, nullptr, nullptr, nullptr);
}
