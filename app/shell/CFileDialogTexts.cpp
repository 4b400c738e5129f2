// Qt's file dialog's type, size and date columns in the language of the program's texts.
#include "app/shell/CFileDialogTexts.h"

#include "app/shell/DisplayDates.h"
#include "app/shell/ShellText.h"
#include "foundation/ResourceStrings.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLocale>

#include <cstdint>

namespace {

// The string-table ids of the type column's words; TypeText picks one.
constexpr std::uint32_t IDS_FOLDER_TYPE = 46535;
// Formatted with the file's suffix, e.g. "csv" for "data.csv".
constexpr std::uint32_t IDS_FILE_TYPE_OF_SUFFIX = 46536;
constexpr std::uint32_t IDS_FILE_TYPE = 46537;
constexpr std::uint32_t IDS_OTHER_TYPE = 46538;

// QFileSystemModel's columns.
constexpr int kSizeColumn = 1;
// Column numbers fixed by QFileSystemModel: 0 is the name, which this model leaves alone.
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// Checks in order: a folder first, then anything that is neither a folder nor a regular file, then
// a file without a suffix, e.g. "notes", and last a file with one.
QString TypeText(const QFileInfo& info)
{
    if (info.isDir())
        return ShellText(IDS_FOLDER_TYPE);
    if (!info.isFile())
        return ShellText(IDS_OTHER_TYPE);
    if (info.suffix().isEmpty())
        return ShellText(IDS_FILE_TYPE);
    return QString::fromStdWString(FormatResourceString(IDS_FILE_TYPE_OF_SUFFIX, info.suffix().toStdWString()));
}

// A locale whose decimal separator is a comma, such as Ukrainian's, gives "1,50", which the
// replace turns into "1.50".
QString SizeText(qint64 bytes)
{
    const QLocale locale = DisplayLocale();
    // Units of 1024 under their traditional names, which the locales translate ("kB", "кБ"); the IEC ones ("KiB")
    // they do not. Numbers keep '.' as the decimal separator in every language.
    return locale.formattedDataSize(bytes, 2, QLocale::DataSizeTraditionalFormat)
        .replace(locale.decimalPoint(), QStringLiteral("."));
}

QString DateText(const QDateTime& time)
{
    return FormatDisplayDate(time.date()) + QLatin1Char(' ')
           + DisplayLocale().toString(time.time(), DisplayTimeFormat());
}

}

void CFileDialogTexts::Install(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog is the proxy's parent, so the proxy is deleted with it.
    dialog.setProxyModel(new CFileDialogTexts(&dialog));
}

QVariant CFileDialogTexts::data(const QModelIndex& index, int role) const
{
    // Null when the source is not a QFileSystemModel; then every cell passes through unchanged.
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Only the display text of the size, type and date columns is replaced; icons, tooltips, sort
    // data and the name column stay Qt's.
    if (role != Qt::DisplayRole || files == nullptr
        || (index.column() != kSizeColumn && index.column() != kTypeColumn && index.column() != kDateColumn))
        return QIdentityProxyModel::data(index, role);
    // fileInfo, size and lastModified take indexes of the source model, so the proxy index is
    // mapped first.
    const QModelIndex source = mapToSource(index);
    const QFileInfo info = files->fileInfo(source);
    switch (index.column()) {
    case kSizeColumn:
        // A folder gets an empty size cell rather than a byte count.
        return info.isDir() ? QString() : SizeText(files->size(source));
    case kTypeColumn:
        return TypeText(info);
    // Only the date column reaches here, since the earlier test let through just these three
    // columns.
    default:
        return DateText(files->lastModified(source));
    }
}
