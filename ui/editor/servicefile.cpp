// The service editor's file: loading it, saving it, and when to ask whether to save.
#include "ui/editor/service.h"

#include "core/fieldreader.h"
#include "core/outlinerules.h"
#include "ui/editor/buttons.h"
#include "ui/editor/outlinecheck.h"
#include "ui/editor/outlinedocument.h"
#include "ui/editor/outlinelist.h"
#include "ui/editor/outlinemodel.h"
#include "ui/shell/listtargets.h"
#include "ui/shell/mainframe.h"
#include "ui/shell/menuprint.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QUndoStack>

namespace {
const QString NewFileName = QStringLiteral("New");
const QString DesignCaption = QStringLiteral("Services");

// How a character that cannot be stored is named in the message: itself when it can be seen,
// else its code point.
QString characterName(char32_t c) {
    const QString text = QString::fromUcs4(&c, 1);
    const QChar::Category category = QChar::category(c);
    const bool invisible =
        category == QChar::Other_Control || category == QChar::Other_Format ||
        category == QChar::Other_Surrogate || category == QChar::Other_NotAssigned ||
        category == QChar::Separator_Space || category == QChar::Separator_Line ||
        category == QChar::Separator_Paragraph;
    return invisible ? QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper()
                     : text;
}

// holds something there.
bool onlyHeader(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    FieldReader reader(file.readAll());
    QString ignored;
    for (int i = 0; i < 4; ++i)
        if (!reader.readString(ignored)) return false;
    return reader.atEnd();
}
} // namespace

ServiceHeader fmService::newFileHeader() {
    ServiceHeader header;
    header.FileName = NewFileName;
    header.AlphaFile = QStringLiteral("standard.abc");
    header.ButtonFile = QStringLiteral("buttons.bmp");
    return header;
}

MsgAnswer fmService::AskSaveChanges() {
    if (!m_document->isModified()) return MsgAnswer::No; // nothing to save: go on as after No
    const QString caption = documentName();
    const MsgAnswer answer = main()->MsgBox(
        QStringLiteral("The text in [") + caption + QStringLiteral("] has changed.") +
            QStringLiteral("\n\r") + QStringLiteral("Do you want to save the changes?"),
        MsgButtons::YesNoCancel, MsgIcon::Exclamation, caption);
    // A box closed some other way keeps the changes, as Cancel does.
    return answer == MsgAnswer::Yes || answer == MsgAnswer::No ? answer : MsgAnswer::Cancel;
}

QString fmService::caption() const {
    const QString& name = m_document->header().FileName;
    return name == NewFileName ? DesignCaption : DesignCaption + QStringLiteral(" \u2014 ") + name;
}

QString fmService::documentName() const {
    const QString& name = m_document->header().FileName;
    return name == NewFileName ? DesignCaption : name;
}

void fmService::markUnchanged() {
    m_document->markSaved();
}

// ---- loading ----

void fmService::Form_Load() {
    if (windowState() & Qt::WindowMinimized)
        setWindowState(Qt::WindowMaximized);
    else if (!(windowState() & Qt::WindowMaximized) && !m_sized)
        restoreSize();
    // Open loads into the window again; the size the user gave it stays.
    m_sized = true;
    m_document->setModified(false);
    if (main()->fileToOpen() == NewFileName)
        loadNewFile();
    else
        loadFile();
    loadButtonStrip(false);
    // The strip may have changed under the selected entry; show its cell from the new strip.
    if (m_ui.lsPrimary->count() == 0)
        SetEditState(false);
    else if (const CommandEntry* entry = entryAt(lineItemData(m_ui.lsPrimary->currentRow())))
        showButtonCell(entry->ButtonIndex);
}

void fmService::loadNewFile() {
    m_document->startNew(newFileHeader());
    m_filePath.clear();
    m_ui.txService->setFocus();
    SetEditState(false);
    m_buttonCells = 100;
    setWindowTitle(caption());
}

bool fmService::readEntries(const QString& fileName, RawCommandEntries& raw,
                            QVector<CommandEntry>& read, QString& problem) {
    const RawRead exact = ReadRawCommandEntries(fileName, raw, nullptr);
    if (exact == RawRead::Read) return true;
    bool failed = exact == RawRead::Failed;
    const int count = failed ? 0 : ReadCommandEntries(fileName, read, nullptr, &failed);
    if (!failed && (count > 0 || onlyHeader(fileName))) return true;
    QFile file(fileName);
    problem = file.open(QIODevice::ReadOnly)
                  ? QStringLiteral("Can't read file: ") + fileName
                  : QStringLiteral("Can't open file: ") +
                        QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    return false;
}

bool fmService::writeFile(const QString& name) {
    PhoneFileProblems problems;
    const bool written = m_document->write(name, &problems);
    main()->showProblems(problems);
    if (written) m_ui.txService->setFocus();
    return written;
}

// A file that cannot be listed or read leaves the window as it was (its entries, their count,
// its name, its strip and its undo steps); a fresh window then edits a new file, so that Save
// asks for a name instead of writing over the unreadable one. A file whose header or entries
// cannot be read is named in a message. The strip checked is the file's own.
void fmService::loadFile() {
    PhoneFileProblems problems;
    QVector<ServiceHeader> listed;
    const int count = ListPhoneFiles(main()->fileToOpen(), listed, &problems);
    main()->showProblems(std::exchange(problems, {}));
    if (count == 0) return;
    RawCommandEntries raw;
    QVector<CommandEntry> read;
    QString problem;
    if (!readEntries(listed[0].FileName, raw, read, problem)) {
        main()->MsgBox(problem);
        return;
    }
    LineEditTarget target(m_ui.txService);
    ReadServiceHeaders(target, listed, 0, &problems);
    main()->showProblems(std::exchange(problems, {}));
    loadButtonStrip(true, listed[0].ButtonFile);
    m_filePath = QFileInfo(listed[0].FileName).absoluteFilePath();
    if (raw.lines.empty() && !read.isEmpty())
        m_document->load(listed[0], read);
    else
        m_document->load(listed[0], std::move(raw));
    LoadIntoEditor();
}

void fmService::loadButtonStrip(bool report, const QString& buttonFile) {
    const QString name = buttonFile.isEmpty() ? m_ui.txButton->text() : buttonFile;
    const QString path = QDir::toNativeSeparators(QDir::currentPath() + u'/' + name);
    const QString problem = m_clipButtons.loadPicture(path);
    if (!report) return;
    if (problem.isEmpty()) {
        // A good strip is cut ten by ten again after a file whose strip was missing.
        m_clipButtons.setRows(10);
        m_clipButtons.setCols(10);
        m_buttonCells = 100;
        return;
    }
    main()->MsgBox(QStringLiteral("Can't read file: ") + path + QStringLiteral(" (") + problem +
                   u')');
    m_clipButtons.setRows(1);
    m_clipButtons.setCols(1);
    m_buttonCells = 1;
}

void fmService::LoadIntoEditor() {
    if (m_document->entryCount() != 0) {
        if (m_ui.lbDescription->isHidden()) SetEditState(true);
        selectLine(0);
    } else {
        SetEditState(false);
    }
    const ServiceHeader header = m_document->header();
    m_ui.txService->setText(header.Service);
    m_ui.txNumber->setText(header.Number);
    m_ui.txAlphaConv->setText(header.AlphaFile);
    m_ui.txButton->setText(header.ButtonFile);
    m_ui.txFileName->setText(header.FileName);
    setWindowTitle(caption());
}

// ---- saving ----

// The file as it would be saved now, edits not yet saved included.
std::optional<PrintedMenu> fmService::menuToPrint() const {
    PrintedMenu menu;
    menu.service = m_ui.txService->text();
    menu.number = m_ui.txNumber->text();
    menu.entries = m_document->entriesInOrder();
    menu.buttons = m_clipButtons;
    return menu;
}

// Nothing is turned into "?" without the user's word: the characters outside the file's code
// page are listed, and No goes back to the first entry holding one.
bool fmService::confirmUnstorable() {
    constexpr int Listed = 20;
    QVector<char32_t> found;
    QLineEdit* firstBox = nullptr;
    const ServiceHeader& header = m_document->header();
    for (QLineEdit* box : {m_ui.txService, m_ui.txNumber}) {
        const QString& text = box == m_ui.txService ? header.Service : header.Number;
        if (CollectUnstorable(text, found, Listed + 1) && !firstBox) firstBox = box;
    }
    int firstRow = -1;
    // Only a changed entry can hold such a character: the lines are walked for the first one
    // only when one does.
    bool changedHoldsOne = false;
    QVector<char32_t> seen;
    for (int slot : m_document->store().changedSlots()) {
        const CommandEntry* entry = entryAt(slot);
        if (entry && (CollectUnstorable(entry->Description, seen, 1) ||
                      CollectUnstorable(entry->Command, seen, 1))) {
            changedHoldsOne = true;
            break;
        }
    }
    for (int row = 0, lines = changedHoldsOne ? m_ui.lsPrimary->count() : 0; row < lines; ++row) {
        if (m_document->isAsRead(row)) continue; // read from the file, so it fits one
        const CommandEntry* entry = entryAt(lineItemData(row));
        if (!entry) continue;
        const bool description = CollectUnstorable(entry->Description, found, Listed + 1);
        const bool command = CollectUnstorable(entry->Command, found, Listed + 1);
        if ((description || command) && firstRow < 0) firstRow = row;
    }
    if (found.isEmpty()) return true;
    QStringList names;
    for (qsizetype i = 0; i < found.size() && i < Listed; ++i)
        names << characterName(found[i]);
    if (found.size() > Listed) names << QString(QChar(0x2026));
    const MsgAnswer answer = main()->MsgBox(
        QStringLiteral("These characters can't be stored in a phone file: ") + names.join(u' ') +
            QStringLiteral("\n\r") + QStringLiteral("Do you want to save them as \"?\"?"),
        MsgButtons::YesNo, MsgIcon::Exclamation, documentName());
    if (answer == MsgAnswer::Yes) return true;
    if (firstRow >= 0 && !firstBox) {
        selectLine(firstRow);
        m_ui.lsPrimary->setFocus();
    } else if (firstBox) {
        firstBox->setFocus();
    }
    return false;
}

fmService::SaveResult fmService::Save() {
    const QString& fileName = m_document->header().FileName;
    if (fileName == NewFileName) return SaveAs();
    if (!confirmUnstorable()) return SaveResult::Cancelled;
    const QString target =
        m_filePath.isEmpty() ? fileName : QDir::current().relativeFilePath(m_filePath);
    if (!writeFile(target)) return SaveResult::Failed;
    markUnchanged();
    return SaveResult::Saved;
}

// The editor keeps its own name; the new file opens in a dialer window of its own.
fmService::SaveResult fmService::SaveAs() {
    if (!ValidateOutline()) return SaveResult::Cancelled;
    if (!confirmUnstorable()) return SaveResult::Cancelled;
    MainFrame* m = main();
    m->setFileToOpen(m->AskFileName(FileDialogKind::SaveAs));
    if (m->fileToOpen().isEmpty()) return SaveResult::Cancelled;
    if (!writeFile(m->fileToOpen())) return SaveResult::Failed;
    markUnchanged();
    m->OpenDialerWindow();
    return SaveResult::Saved;
}

void fmService::Open() {
    const MsgAnswer answer = AskSaveChanges();
    if (answer == MsgAnswer::Cancel) return;
    if (answer == MsgAnswer::Yes && (!ValidateOutline() || Save() != SaveResult::Saved)) return;
    main()->setFileToOpen(main()->AskFileName(FileDialogKind::Open));
    if (!main()->fileToOpen().isEmpty()) Form_Load();
    markUnchanged();
}

// ---- closing ----

void fmService::closeEvent(QCloseEvent* e) {
    if (m_closed) {
        e->accept();
        return;
    }
    if (m_buttonPicker) m_buttonPicker->close();
    switch (AskSaveChanges()) {
    case MsgAnswer::Yes:
        // A save that was not made (cancelled, refused or failed) keeps the window, and with
        // it the changes.
        if (!ValidateOutline() || Save() != SaveResult::Saved) {
            e->ignore();
            return;
        }
        break;
    case MsgAnswer::Cancel:
        e->ignore();
        return;
    default:
        break;
    }
    ChildForm::closeEvent(e);
    if (!e->isAccepted()) return;
    m_closed = true;
    // File > Exit runs no close handler, and keeps the size stored before.
    storeSize();
    if (m_checkDialog) m_checkDialog->close();
    main()->serviceEditorClosed(this);
}
