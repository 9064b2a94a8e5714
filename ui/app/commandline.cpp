/*
 * Turns the program's arguments into either a finished answer with an exit code or the file
 * argument of the first dialer window. HandleInfoOptions works from the raw argv and makes a
 * short-lived application object only where an option needs one; it is gone again on return.
 * HandleCommandLine walks the list in order, rejects what it doesn't know and may move the process
 * to another current folder. Both pass a PDF export to ExportPdfOption. The result is -1 to carry
 * on, 0 for success, 1 when files are missing or can't be read or written, and 2 for wrong usage.
 */
#include "ui/app/commandline.h"

#include "ui/info/helpwindow.h"
#include "core/linkscheme.h"
#include "core/programdirs.h"
#include "ui/shell/menuprint.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>
#include <cstdio>
#include <memory>

namespace {

enum class Stream { Out, Err };

// Sends text to the real streams or, given a string, appends both streams to it in call order, so
// a caller can read the output back. The string is not owned and must outlive the printer.
class Printer {
public:
    explicit Printer(QString* capture) : m_capture(capture) {}
    void operator()(Stream stream, const QString& text) const {
        if (m_capture) {
            m_capture->append(text);
            return;
        }
        FILE* file = stream == Stream::Out ? stdout : stderr;
        const QByteArray bytes = text.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
        // Flushed at each call, so that text for the two streams comes out in call order even when
        // stdout is a buffered pipe.
        std::fflush(file);
    }

private:
    QString* m_capture;
};

// One arg() call fills every %1 in the text, so the program name appears in both usage lines.
QString usageText(const QString& program) {
    return QStringLiteral(
               "Usage: %1 [FILE | PATTERN | tel:NUMBER]\n"
               "       %1 --export-pdf OUT.pdf FILE\n"
               "Dial automated telephone services through a voice modem and walk their menus.\n"
               "\n"
               "  FILE, PATTERN       the phone file (.svm) or file pattern the first dialer\n"
               "                      window opens; without it, every *.svm file of the\n"
               "                      current folder\n"
               "  tel:NUMBER          (or callto:NUMBER) the phone file of the current folder\n"
               "                      with that number becomes the chosen service, else a\n"
               "                      dialer shows the number; nothing is dialled before\n"
               "                      Pick Up. A running Callnest opens it in its window.\n"
               "  --export-pdf OUT.pdf FILE\n"
               "                      write the menu tree of phone file FILE as a PDF file\n"
               "                      and exit, without a window\n"
               "  --help              show this text and exit\n"
               "  --version           show the version and exit\n"
               "  --print-data-files  show where the conversion table, the button strip and\n"
               "                      the help were found, and exit\n"
               "\n"
               "Settings are kept in ~/.config/CalNst.ini. The modem on Com1 is /dev/ttyS0;\n"
               "its [Ports] section names another device, for example Com1=/dev/ttyACM0.\n")
        .arg(program);
}

QString versionText() {
    return QStringLiteral("Callnest %1\n").arg(QStringLiteral(CALLNEST_VERSION));
}

// Writes one line per file, name, tab, path, and goes on past a missing one so the list is
// complete. A single empty path is enough for exit code 1.
int printDataFiles(const Printer& print) {
    int missing = 0;
    for (const auto& [name, path] : ShippedFileLocations()) {
        print(Stream::Out, name + QLatin1Char('\t') +
                               (path.isEmpty() ? QStringLiteral("(missing)") : path) +
                               QLatin1Char('\n'));
        if (path.isEmpty()) ++missing;
    }
    return missing ? 1 : 0;
}

int complain(const Printer& print, const QString& program, const QString& text) {
    // Both values go into one arg() call, which replaces them in a single pass: a %1 typed by the
    // user inside text is printed as it stands. Chained calls would fill it in.
    print(Stream::Err,
          QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, text));
    return 2;
}

// Phone files are read by bare name from the current folder, so a path moves there first.
QString enterFolderOf(const QString& argument) {
    const QString path = QDir::fromNativeSeparators(argument);
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) return argument;
    // "/home/a/x.svm" gives the folder "/home/a" and returns "x.svm". For "/x.svm" the part before
    // the slash is empty, so the root is named outright.
    const QString folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
    // If the folder can't be entered, the argument comes back whole and the current folder stays
    // as it was.
    if (!QFileInfo(folder).isDir() || !QDir::setCurrent(folder)) return argument;
    return path.mid(slash + 1);
}

// The desktop hands a phone file over as a file: URL (the menu entry's %u).
QString localFileOf(const QString& argument) {
    if (!argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return argument;
    const QUrl url(argument);
    return url.isLocalFile() ? url.toLocalFile() : argument;
}

QString programName(const QStringList& args) {
    return args.isEmpty() ? QStringLiteral("callnest") : QFileInfo(args.first()).fileName();
}

// The answer of an information option, or -1 when arg is none of them.
int answerInfoOption(const QString& arg, const QString& program, const Printer& print) {
    if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
        print(Stream::Out, usageText(program));
        return 0;
    }
    if (arg == QLatin1String("--version")) {
        print(Stream::Out, versionText());
        return 0;
    }
    if (arg == QLatin1String("--print-data-files")) return printDataFiles(print);
    return -1;
}

} // namespace

// A file that isn't found keeps its entry; printDataFiles reads an empty path as missing.
QList<QPair<QString, QString>> ShippedFileLocations() {
    QList<QPair<QString, QString>> files;
    for (const QString& name : {QStringLiteral("standard.abc"), QStringLiteral("buttons.bmp"),
                                HelpWindow::contentsPageName()})
        files.append({name, FindProgramFile(name)});
    return files;
}

int HandleInfoOptions(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const qsizetype optionsEnd = args.indexOf(QStringLiteral("--"));
    // Only what stands before "--" counts as an option. For "callnest --help -- x", optionsEnd is
    // 2 and mid(1, 1) leaves just "--help"; without "--", the length -1 takes all the rest.
    const QStringList options = args.mid(1, optionsEnd < 0 ? -1 : optionsEnd - 1);
    // The program's folders are found from its own path, which takes an application object;
    // a plain core one needs no display.
    std::unique_ptr<QCoreApplication> core;
    // With this option present the loop below is sure to return, so this object never meets the
    // QGuiApplication made further down; Qt allows one application object at a time.
    if (options.contains(QStringLiteral("--print-data-files")) && !QCoreApplication::instance())
        core = std::make_unique<QCoreApplication>(argc, argv);
    // Unknown options are passed over here and left to HandleCommandLine. An information option
    // wins wherever it stands, even after --export-pdf, and the first of several is the one
    // answered.
    for (const QString& option : options) {
        const int code = answerInfoOption(option, programName(args), Printer(nullptr));
        if (code >= 0) return code;
    }
    if (options.contains(QStringLiteral("--export-pdf"))) {
        // No window: the offscreen platform gives the fonts without a display, unless the
        // caller chose a platform.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
        std::unique_ptr<QGuiApplication> gui;
        if (!QCoreApplication::instance()) gui = std::make_unique<QGuiApplication>(argc, argv);
        return ExportPdfOption(args);
    }
    return -1;
}

// Returns -1 only when the option is absent. The two arguments after it are taken by position, and
// later ones are ignored.
int ExportPdfOption(const QStringList& args, QString* output) {
    const Printer print(output);
    const QString program = programName(args);
    const qsizetype at = args.indexOf(QStringLiteral("--export-pdf"));
    if (at < 0) return -1;
    // "callnest --export-pdf a.pdf" has size 3 and at is 1, so 3 >= 3 and the phone file is
    // missing.
    if (at + 2 >= args.size())
        return complain(print, program,
                        QStringLiteral("--export-pdf needs the PDF file and the phone file"));
    const QString pdf = args[at + 1];
    // The path isn't passed through enterFolderOf, so a relative PDF path still counts from the
    // caller's folder.
    const QString phoneFile = localFileOf(args[at + 2]);
    PrintedMenu menu;
    QString problem;
    if (!ReadPrintedMenu(phoneFile, menu, &problem)) {
        print(Stream::Err, QStringLiteral("%1: %2\n").arg(program, problem));
        return 1;
    }
    QString error;
    if (!ExportMenuPdf(menu, pdf, &error)) {
        print(Stream::Err,
              QStringLiteral("%1: %2\n").arg(program, PdfNotWrittenMessage(pdf, error)));
        return 1;
    }
    return 0;
}

// Stops at the first option that settles the run, so an unknown option before --help is an error
// here. With a null fileArgument the arguments are still checked, but the current folder is left
// alone.
int HandleCommandLine(const QStringList& args, QString* fileArgument, QString* output) {
    const Printer print(output);
    const QString program = programName(args);
    QStringList files;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A lone "-" counts as a file name, and so does anything after "--", such as "-x.svm".
        // Empty arguments are dropped.
        if (optionsEnded || !arg.startsWith(u'-') || arg.size() == 1) {
            if (!arg.isEmpty()) files.append(arg);
        } else if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1String("--export-pdf")) {
            return ExportPdfOption(args, output);
        } else {
            const int code = answerInfoOption(arg, program, print);
            if (code >= 0) return code;
            return complain(print, program, QStringLiteral("unknown option '%1'").arg(arg));
        }
    }
    if (files.size() > 1)
        return complain(print, program,
                        QStringLiteral("give one phone file or pattern, not %1").arg(files.size()));
    if (fileArgument) {
        // Without a file the result is an empty string. "a/tel:x.svm" moves to folder a and would
        // leave "tel:x.svm", which reads as a link, so it ends as "./tel:x.svm".
        const QString file = files.isEmpty() ? QString() : localFileOf(files.first());
        // A link names no file and stays as it is; the window reads it (app/linkopen.h).
        *fileArgument = file.isEmpty() || IsPhoneLink(file) ? file : enterFolderOf(file);
        // A file whose bare name reads like a link ("./tel:x.svm") keeps a folder part, so
        // that it stays a file.
        if (!IsPhoneLink(file) && IsPhoneLink(*fileArgument))
            fileArgument->prepend(QStringLiteral("./"));
    }
    return -1;
}
