#pragma once
// The service editor on a running main window, shared by the editor's test programs: phone
// files written into the harness's folder, the outline read back as text, and the saved
// file's entry lines.
#include "core/fieldreader.h"
#include "support/scripteddialogs.h"
#include "support/testsupport.h"
#include "ui/app/mainwindow.h"
#include "ui/editor/outlinelist.h"
#include "ui/editor/outlinemodel.h"
#include "ui/editor/service.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace editortest {

inline const QByteArray Header = "\"Bank\",\"5551234\",\"standard.abc\",\"buttons.bmp\"\r\n";

// One entry line of a phone file.
inline QByteArray entryLine(int level, const QByteArray& description,
                            const QByteArray& command = "") {
    return QByteArray::number(level) + ",\"" + description + "\",\"" + command + "\",0,0,0,0\r\n";
}

// An entry line; the texts in the file's code page.
struct FixtureLine {
    int level;
    QByteArray description;
    QByteArray command = "";
};

inline QByteArray phoneFile(const QList<FixtureLine>& lines) {
    QByteArray bytes = Header;
    for (const FixtureLine& line : lines)
        bytes += entryLine(line.level, line.description, line.command);
    return bytes;
}

// The outline as the user sees it: two blanks per level, the description, "|", the command.
inline QStringList outline(const fmService* editor) {
    QStringList rows;
    const OutlineModel* model = editor->controls().lsPrimary->outline();
    for (int row = 0; row < model->count(); ++row) {
        const CommandEntry* entry = model->entryAt(row);
        rows << (entry
                     ? QString(2 * entry->Level, u' ') + entry->Description + u'|' + entry->Command
                     : QStringLiteral("<no entry>"));
    }
    return rows;
}

// The same for the lines of a phone file.
inline QStringList outline(const QList<FixtureLine>& lines) {
    QStringList rows;
    for (const FixtureLine& line : lines)
        rows << QString(2 * line.level, u' ') + fromWindows1252(line.description) + u'|' +
                    fromWindows1252(line.command);
    return rows;
}

// The other way round: "    Balance|12#" is an entry at level 2.
inline QList<FixtureLine> linesOf(const QStringList& rows) {
    QList<FixtureLine> lines;
    for (const QString& row : rows) {
        qsizetype blanks = 0;
        while (blanks < row.size() && row[blanks] == u' ')
            ++blanks;
        const QString rest = row.mid(blanks);
        const qsizetype bar = rest.indexOf(u'|');
        lines.append({int(blanks / 2), toWindows1252(rest.left(bar < 0 ? rest.size() : bar)),
                      bar < 0 ? QByteArray() : toWindows1252(rest.mid(bar + 1))});
    }
    return lines;
}

// The list-line texts.
inline QStringList lineTexts(const fmService* editor) {
    QStringList texts;
    for (int row = 0; row < editor->controls().lsPrimary->count(); ++row)
        texts << editor->controls().lsPrimary->lineText(row);
    return texts;
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The entry lines of a saved phone file (without the header line and line ends).
inline QList<QByteArray> savedEntryLines(const QString& path) {
    QList<QByteArray> lines = readFile(path).split('\n');
    if (!lines.isEmpty()) lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        line = line.trimmed();
    return lines;
}

// Types a text into a widget key by key; characters QTest has no key for (☎, Ł, emoji) come
// as key events carrying just their text, as an input method sends them.
inline void typeText(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
            continue;
        }
        QString one(c);
        if (c.isHighSurrogate() && i + 1 < text.size()) one += text[++i];
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, one, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, one, Qt::NoModifier);
    }
}

// Types over the selected entry's description (and command, when given), as a user would.
inline void retype(fmService* editor, const QString& description,
                   const QString& command = QString()) {
    editor->controls().txDescription->setFocus();
    editor->controls().txDescription->selectAll();
    typeText(editor->controls().txDescription, description);
    if (command.isNull()) return;
    editor->controls().txCommand->setFocus();
    editor->controls().txCommand->selectAll();
    typeText(editor->controls().txCommand, command);
}

// A running main window; the editor opens on a file of its working folder or on "New".
class EditorFixture {
public:
    EditorFixture() { m_main = m_harness.start(); }
    fmService* open(const QList<FixtureLine>& lines,
                    const QString& name = QStringLiteral("bank.svm")) {
        m_harness.writeFile(name, phoneFile(lines));
        return openName(name);
    }
    fmService* openOutline(const QStringList& rows) { return open(linesOf(rows)); }
    fmService* openBytes(const QString& name, const QByteArray& bytes) {
        m_harness.writeFile(name, bytes);
        return openName(name);
    }
    fmService* openName(const QString& name) {
        m_main->setFileToOpen(name);
        fmService* editor = m_main->openServiceEditor();
        m_harness.dialogs().clearRecords();
        return editor;
    }
    fmCalNst* main() const { return m_main; }
    ScriptedDialogs& dialogs() { return m_harness.dialogs(); }
    testsupport::Harness& harness() { return m_harness; }
    QStringList messages() {
        QStringList texts;
        for (const MessageBoxRequest& box : dialogs().messages())
            texts << box.text;
        return texts;
    }

private:
    testsupport::Harness m_harness;
    fmCalNst* m_main = nullptr;
};

} // namespace editortest
