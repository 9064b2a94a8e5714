/*
 * Turns one service's menu into a text document for paper or PDF. ReadPrintedMenu fills a
 * PrintedMenu from a phone file, and MenuDocument lays it out as an indented outline with button
 * pictures and key paths. ExportMenuPdf and PrintMenu each build their own document that way, so
 * both outputs have the same content. ReadPrintedMenu switches the process's current folder while
 * it works, so nothing that depends on that folder may run at the same time.
 */
#include "ui/shell/menuprint.h"

#include "platform/programplugin.h"

#include "core/showntext.h"
#include "core/programdirs.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLocale>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace {

// One fixed length for all secret entries, so the print does not tell how many keys there are.
const QString SecretKeys = QStringLiteral("••••");
// Indent per outline level, and the height a button picture is printed at (a line of
// text), in the document's units.
constexpr int LevelIndent = 40;
constexpr int PictureHeight = 16;

// ReadServiceHeaders needs a list to fill; here just the headers it reads are wanted, so the items
// are dropped.
class NoTarget : public ServiceListTarget {
public:
    void addServiceItem(const QString&, int) override {}
    void selectServiceItem(int) override {}
};

} // namespace

// The mask also stands for a secret entry whose command is empty. Key paths must use this too, or
// the entries below a secret one would print its keys.
QString PrintedKeys(const CommandEntry& entry) {
    return entry.Secret ? SecretKeys : entry.Command;
}

// A United States locale gives Letter; a British one, which Qt counts as a different imperial
// system, gives A4.
QPageSize LocalePageSize() {
    return QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize(QPageSize::Letter)
                                                                      : QPageSize(QPageSize::A4);
}

// The document has no parent: the caller owns it and must delete it.
QTextDocument* MenuDocument(const PrintedMenu& menu) {
    auto* doc = new QTextDocument;
    doc->setMetaInformation(QTextDocument::DocumentTitle, menu.service);
    QFont font = doc->defaultFont();
    font.setPointSize(10);
    // Ligatures would make "five" unreadable to a PDF viewer's search and to copying.
    font.setStyleStrategy(QFont::PreferNoShaping);
    doc->setDefaultFont(font);

    QTextCursor cursor(doc);
    QTextCharFormat plain;
    QTextCharFormat title;
    title.setFontPointSize(16);
    title.setFontWeight(QFont::Bold);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat keysFormat;
    keysFormat.setFontFamilies({QStringLiteral("monospace")});
    keysFormat.setFontFixedPitch(true);
    QTextCharFormat note;
    note.setFontItalic(true);
    QTextCharFormat pathFormat;
    pathFormat.setForeground(QColor(0x55, 0x55, 0x55));

    QTextBlockFormat heading;
    heading.setBottomMargin(4);
    // A new document already has one empty block; inserting another for the title would leave a
    // blank line on top.
    cursor.setBlockFormat(heading);
    cursor.insertText(ShownText(menu.service, 500), title);
    if (!menu.number.isEmpty()) {
        cursor.insertBlock(heading);
        cursor.insertText(QStringLiteral("Number: "), plain);
        cursor.insertText(ShownText(menu.number, 500), bold);
    }
    QTextBlockFormat space;
    space.setBottomMargin(6);
    cursor.insertBlock(space);
    if (menu.entries.isEmpty()) cursor.insertText(QStringLiteral("No entries"), note);

    // The keys of each menu level down to the entry being printed: its path.
    QStringList path;
    const int cells = menu.buttons.rows() * menu.buttons.cols();
    QVector<bool> added(cells, false);
    // Before its own keys are added, the path is cut or padded to the entry's level. Keys 1, 2, 3
    // at levels 0, 1, 1 give the paths "1", "1 › 2" and "1 › 3"; key 5 at level 2 straight after a
    // level 0 entry with key 1 gives "1 › ? › 5".
    for (const CommandEntry& entry : menu.entries) {
        const int level = qMax(0, int(entry.Level));
        while (path.size() > level)
            path.removeLast();
        while (path.size() < level)
            path.append(QStringLiteral("?")); // a level the outline skips
        const QString keys = PrintedKeys(entry);
        // An entry without keys still takes a place in the path, otherwise the entries below it
        // would seem one level short.
        path.append(keys.isEmpty() ? QStringLiteral("–") : ShownText(keys, 60));

        QTextBlockFormat block;
        block.setLeftMargin(level * LevelIndent);
        block.setTopMargin(1);
        block.setBottomMargin(1);
        cursor.insertBlock(block);
        const int cell = entry.ButtonIndex;
        // The range check comes first because the index comes from the phone file and added has
        // just one flag per cell. A picture is stored in the document once, and later entries with
        // the same button refer to it by name.
        if (cell >= 0 && cell < cells && !added[cell]) {
            const QPixmap picture = menu.buttons.graphicCell(cell);
            if (!picture.isNull()) {
                doc->addResource(QTextDocument::ImageResource,
                                 QUrl(QStringLiteral("button:%1").arg(cell)), picture.toImage());
                added[cell] = true;
            }
        }
        if (cell >= 0 && cell < cells && added[cell]) {
            QTextImageFormat image;
            image.setName(QStringLiteral("button:%1").arg(cell));
            // With the height alone set, the width follows in proportion.
            image.setHeight(PictureHeight);
            image.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            cursor.insertImage(image);
            cursor.insertText(QStringLiteral(" "), plain);
        }
        cursor.insertText(ShownText(entry.Description, 500), bold);
        if (!keys.isEmpty()) {
            cursor.insertText(QStringLiteral("   "), plain);
            cursor.insertText(ShownText(keys, 500), keysFormat);
        }
        if (entry.Backup) cursor.insertText(QStringLiteral("   (back)"), note);
        if (entry.HangUp) cursor.insertText(QStringLiteral("   (hangs up)"), note);
        // At the top level the path would only repeat the entry's own keys.
        if (level > 0)
            cursor.insertText(QStringLiteral("      ") + path.join(QStringLiteral(" › ")),
                              pathFormat);
    }
    return doc;
}

bool ExportMenuPdf(const PrintedMenu& menu, const QString& path, QString* error) {
    // QSaveFile writes to a temporary file, so a file already at path stays as it was unless
    // commit succeeds.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    {
        // The inner block destroys the writer before the commit, while the file it points to is
        // still open.
        QPdfWriter writer(&file);
        writer.setTitle(menu.service);
        writer.setCreator(QStringLiteral("Callnest"));
        writer.setPageSize(LocalePageSize());
        writer.setResolution(300);
        const std::unique_ptr<QTextDocument> doc(MenuDocument(menu));
        doc->print(&writer);
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

QString PrintMenu(QWidget* parent, const PrintedMenu& menu) {
    // Loaded once, and kept to the end: a plug-in is never unloaded under its windows.
    static QLibrary& plugin = *new QLibrary;
    const auto print = reinterpret_cast<PrintDocumentFunction>(LoadProgramPlugin(
        plugin, QLatin1String(PrintPluginFile), "CALLNEST_PRINT_PLUGIN", PrintDocumentName));
    if (!print)
        return QStringLiteral("Printing is not installed (%1)").arg(QLatin1String(PrintPluginFile));
    const std::unique_ptr<QTextDocument> doc(MenuDocument(menu));
    // The document is deleted as soon as this call returns, so the plug-in must be done with it by
    // then. The empty result below means only that the plug-in was called.
    print(parent, doc.get(), menu.service, LocalePageSize());
    return QString();
}

QString PdfNotWrittenMessage(const QString& path, const QString& reason) {
    // Both values go in with one call: with two chained calls, a path such as "a%2.pdf" would have
    // the reason put inside it.
    return QStringLiteral("Can't write file: %1 (%2)").arg(path, reason);
}

// On false, menu may already hold entries, but its service and number have not been set, so it
// must not be used.
bool ReadPrintedMenu(const QString& fileName, PrintedMenu& menu, QString* problem) {
    const QFileInfo info(fileName);
    if (!info.isFile()) {
        if (problem) *problem = QStringLiteral("Can't open file: %1").arg(fileName);
        return false;
    }
    // Phone files name their strip by a bare name, from their own folder.
    const QString previous = QDir::currentPath();
    // No return may be added between here and the restoring of the previous folder at the end.
    QDir::setCurrent(info.absolutePath());
    QVector<ServiceHeader> headers;
    PhoneFileProblems problems;
    bool ok = ListPhoneFiles(info.fileName(), headers, &problems) == 1;
    if (ok) {
        NoTarget target;
        ReadServiceHeaders(target, headers, -1, &problems);
    }
    bool failed = false;
    if (ok) ReadCommandEntries(info.fileName(), menu.entries, &problems, &failed);
    // One reported problem is enough to refuse the file, even if entries were read.
    ok = ok && !failed && problems.isEmpty();
    if (ok) {
        menu.service = headers[0].Service;
        menu.number = headers[0].Number;
        const QString strip = headers[0].ButtonFile;
        // An empty error means the strip is loaded, so it starts non-empty for a file that names
        // none. A missing strip does not fail the reading; the menu is then left with an empty
        // picture.
        QString error = QStringLiteral("no name");
        if (!strip.isEmpty()) {
            error = menu.buttons.loadPicture(QDir::current().filePath(strip));
            // The strip beside the phone file wins; the program's own copy is tried only when that
            // one does not load.
            if (!error.isEmpty() && !FindProgramFile(strip).isEmpty())
                error = menu.buttons.loadPicture(FindProgramFile(strip));
        }
        // A loaded strip is cut into 10 by 10 cells, so button indexes 0 to 99 have a picture
        // cell.
        const int cells = error.isEmpty() ? 10 : 1;
        menu.buttons.setRows(cells);
        menu.buttons.setCols(cells);
        if (!error.isEmpty()) menu.buttons.setPicture(QPixmap());
    } else if (problem) {
        *problem = problems.isEmpty() ? QStringLiteral("Can't read file: %1").arg(fileName)
                                      : problems.first().text();
    }
    QDir::setCurrent(previous);
    return ok;
}
