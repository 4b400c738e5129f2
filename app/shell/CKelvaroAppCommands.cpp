// The application object's database-settings command.
#include "app/shell/CKelvaroApp.h"

#include "app/shell/CDialogDBSettings.h"
#include "app/shell/CKelvaroAppSettings.h"
#include "app/shell/CStatusView.h"
#include "app/shell/ExecAppDialog.h"
#include "devices/CMessageBoxes.h"
#include "devices/CUserInterface.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ResourceStrings.h"

void CKelvaroApp::OnDatabaseSettings()
{
    CDialogDBSettings dialog(m_server, m_database);
    if (ExecAppDialog(dialog) != QDialog::Accepted)
        return;

    // Only a changed server or database ends the session: the logout event is written while the
    // old connection is still open, and only then are the connection closed and the view emptied.
    if (dialog.m_server != m_server || dialog.m_database != m_database) {
        std::wstring server;
        std::wstring database;
        const CharacterSetConvertTool convert;
        // A name that cannot be converted is refused before anything changes, so the session and
        // settings stay as they were.
        if (!convert.MultiByteToUnicode(dialog.m_server, server)
            || !convert.MultiByteToUnicode(dialog.m_database, database)) {
            CUserInterface::MessageBoxes().ShowMessage(LoadResourceString(40006), MessageBoxIcon::Error);
            return;
        }
        LogText(1, FormatResourceString(45008, server, database));
        OnUserLogout();
        DisconnectDatabase();
        if (m_statusView != nullptr)
            m_statusView->ClearDocumentContent();
        CKelvaroAppSettings settings;
        settings.SetServer(dialog.m_server);
        settings.SetDatabase(dialog.m_database);
    }
    // Also reached when nothing changed: a connection is tried only when none is open, and the
    // view reloads only after one succeeds.
    if (!m_db.GetConnection().IsConnected(false) && ConnectDatabase() && m_statusView != nullptr)
        m_statusView->LoadDatabaseContent();
}
