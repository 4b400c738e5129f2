// The list of the loggers the last device search found, to choose the current one.
#pragma once

#include <QDialog>

class CDetectedDevice;
class CKelvaroDoc;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Dialog 352 on the application's document: one row per connected logger, the current one selected. OK makes
// the selected logger current (no hint). "Factory Settings" is shown only to a logged-in user holding FACTORY;
// it runs the factory dialog on the selected logger, refreshes the row and links the logger again to the
// database record of its (possibly new) serial number. User-interface thread only.
class CDialogLoggerOnlineList : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 352;
    static constexpr int kLoggerList = 1063;
    static constexpr int kFactoryButton = 1064;

    explicit CDialogLoggerOnlineList(QWidget* parent = nullptr);

    void accept() override;
    void OnFactorySettings();

private:
    void FillRow(QTreeWidgetItem& row, CDetectedDevice& logger);
    bool MayUseFactorySettings();
    CDetectedDevice* SelectedLogger() const;

    CKelvaroDoc* m_document = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_factory = nullptr;
};
