#include "core/convert.h"

#include "core/programdirs.h"
#include "core/fieldreader.h"
#include "core/regularfile.h"

#include <QDir>

ConversionTable ConversionTable::defaultTable() {
    ConversionTable table;
    table.convertFrom << QStringLiteral("*");
    table.convertTo << QString();
    return table;
}

namespace {
// The current directory first; the program's own folders hold the tables it ships with.
QString findConversionFile(const QString& fileName) {
    if (fileName.isEmpty()) return QString();
    const QString local = QDir::current().filePath(fileName);
    if (IsRegularFile(local)) return local;
    return FindProgramFile(fileName);
}

// A table is a few dozen short lines; a bigger file, or a device or FIFO in its place (which
// would never end, or block the opening), is no table.
constexpr qint64 MaxTableSize = 1024 * 1024;

bool readWholeFile(const QString& path, QByteArray& data) {
    RegularFileRead read = ReadRegularFile(path, MaxTableSize);
    if (!read.ok()) return false;
    data = std::move(read.data);
    return true;
}
} // namespace

bool LoadConversionTable(const QString& fileName, ConversionTable& table,
                         PhoneFileProblems* problems) {
    QByteArray data;
    if (!readWholeFile(findConversionFile(fileName), data)) {
        if (problems)
            problems->append(PhoneFileProblem{PhoneFileProblem::Kind::CannotOpen, fileName, {}});
        table = ConversionTable::defaultTable();
        return false;
    }
    table = ConversionTable();
    FieldReader reader(std::move(data));
    while (!reader.atEnd()) {
        QString from, to;
        reader.readString(from);
        // A last line with one field keeps its source; it then translates to nothing.
        reader.readString(to);
        table.convertFrom << from;
        table.convertTo << to;
    }
    return true;
}

namespace {
void appendTranslation(QString& result, QChar c, const ConversionTable& table) {
    for (int j = 0; j < table.size(); ++j) {
        const QString& from = table.convertFrom[j];
        if (from.size() == 1 && from[0] == c) {
            result += table.convertTo[j];
            return;
        }
    }
}
} // namespace

QString ConvertCommand(const QString& command, const ConversionTable& table) {
    QString result = QStringLiteral("DT");
    bool inBraces = false;
    for (const QChar original : command) {
        const QChar c = original.toUpper();
        if (c == QLatin1Char('{')) {
            inBraces = true;
            result.clear();
        } else if (c == QLatin1Char('}')) {
            break;
        } else if (inBraces) {
            result += c;
        } else {
            appendTranslation(result, c, table);
        }
    }
    return result;
}
