// CFileDialogTexts: the type, size and date columns of Qt's file dialog in the language of the program's texts.
#pragma once

#include <QIdentityProxyModel>

class QFileDialog;

// Qt words these columns itself: the type "Folder" without a translation in Qt's catalogue, the types of files in
// the process's language, sizes and dates in the process's locale. Set on a dialog by Install, this model words a
// folder, a file and anything else from the program's string table, sizes in the display locale's units of 1024
// with '.' as the decimal separator, and dates and times in the display form; every other text, and the order of the rows
// (sorting goes to Qt's model), is Qt's. Owned by its dialog. User-interface thread only.
class CFileDialogTexts : public QIdentityProxyModel
{
public:
    // Makes `dialog` Qt's own (a native dialog of the desktop would follow the desktop's language) and gives it
    // these texts.
    static void Install(QFileDialog& dialog);

    QVariant data(const QModelIndex& index, int role) const override;

private:
    explicit CFileDialogTexts(QObject* parent) : QIdentityProxyModel(parent) {}
};
