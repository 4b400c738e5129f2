// The database-settings dialog: the server and the database name, with a connection test.
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

// Dialog 317. The values are code page 1251 text; after an accepted run the members hold the edited values.
// An empty server means the embedded engine on a local database file. User-interface thread only.
class CDialogDBSettings : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 317;
    static constexpr int kServerEdit = 1005;
    static constexpr int kDatabaseEdit = 1006;
    static constexpr int kCheckButton = 1007;

    CDialogDBSettings(const std::string& server, const std::string& database, QWidget* parent = nullptr);

    std::string m_server;
    std::string m_database;

    void accept() override;

private:
    // Narrows both edits into the members; false, after the box 40006, when a character cannot be held.
    bool ReadEdits();
    void OnCheckConnection();

    QLineEdit* m_serverEdit = nullptr;
    QLineEdit* m_databaseEdit = nullptr;
};
