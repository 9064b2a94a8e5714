#pragma once
// What a dialer window shows: the services it lists, the one chosen with its entries and
// conversion table, and the menu of it on the grid. The window turns the user's clicks into
// changes here and shows the result; tests and tools read it through fmPhone::document().
#include "core/convert.h"
#include "core/phonefile.h"

#include <QObject>
#include <QVector>

class DialerDocument {
public:
    explicit DialerDocument(QObject* owner);
    ~DialerDocument();
    DialerDocument(const DialerDocument&) = delete;
    DialerDocument& operator=(const DialerDocument&) = delete;

    // ---- the services listed ----
    // Indexed as the service list's items have it in their data.
    const QVector<ServiceHeader>& headers() const { return m_headers; }
    // The list a folder's listing fills (ListPhoneFiles, ReadServiceHeaders).
    QVector<ServiceHeader>& listedHeaders() { return m_headers; }
    // The index of the service of phone file fileName, or -1.
    int indexOfFile(const QString& fileName) const;
    // Adds a service to the list; its index.
    int addHeader(const ServiceHeader& header);

    // ---- the service chosen ----
    int currentHeader() const { return m_currentHeader; }
    // nullptr when the chosen index lists no service.
    const ServiceHeader* current() const;
    // Makes the service at index the chosen one without reading it (it is read already).
    void setCurrentHeader(int index) { m_currentHeader = index; }
    // Reads the entries and the conversion table of the service at index, which becomes the
    // chosen one, with no menu shown yet. A new shownService() stands for it.
    void load(int index, PhoneFileProblems* problems);
    const QVector<CommandEntry>& entries() const { return m_entries; }
    int entryCount() const { return m_entryCount; }
    const ConversionTable& conversion() const { return m_conversion; }
    // The entry of the service, or nullptr for an index it does not have.
    const CommandEntry* entryAt(int e) const;

    // Stands for the service loaded last, and is replaced when another one is loaded: what
    // follows the line's end of an entry's command in the menu is connected to it, so that
    // the old service's entries never move the new service's menu.
    QObject* shownService() const { return m_shownService; }
    // The window closes: the service goes with it, and nothing connected to it may follow.
    void close();

    // ---- the menu shown ----
    // The last entry of the menu on the grid: Backup goes up from it.
    int lastShownEntry() const { return m_lastShownEntry; }
    void setLastShownEntry(int e) { m_lastShownEntry = e; }

private:
    QObject* m_owner;
    QVector<ServiceHeader> m_headers;
    int m_currentHeader = 0;
    QVector<CommandEntry> m_entries;
    int m_entryCount = 0;
    ConversionTable m_conversion;
    int m_lastShownEntry = 0;
    QObject* m_shownService = nullptr;
};
