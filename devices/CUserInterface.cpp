// The installed user-interface services, with silent stand-ins while none is installed.
#include "devices/CUserInterface.h"

#include "devices/CApplicationServices.h"
#include "devices/CLogicEditor.h"
#include "devices/CMessageBoxes.h"
#include "devices/CModalWait.h"
#include "devices/CWorkerEnd.h"

#include <atomic>

namespace {

class CNoMessageBoxes : public CMessageBoxes
{
public:
    void ShowMessage(const std::wstring&, MessageBoxIcon) override {}
    bool AskYesNo(const std::wstring&) override { return false; }
};

class CNoApplication : public CApplicationServices
{
public:
    bool IsActionAllowed(const std::wstring&, bool) override { return false; }
    void LogUserEvent(const std::wstring&, const std::wstring&) override {}
    void ReportDatabaseError(bool) override {}
    CLogger* GetProgramLog() override { return nullptr; }
    CdbLoggers* GetDatabase() override { return nullptr; }
    CDocumentServices* GetCurrentDocument() override { return nullptr; }
};

class CNoLogicEditor : public CLogicEditor
{
public:
    void EditDeviceLogic(CDevice&) override {}
};

class CBlockingModalWait : public CModalWait
{
public:
    void WaitForWorker(CWorkerEnd& end) override { end.Wait(); }
};

CNoMessageBoxes g_noMessageBoxes;
CNoApplication g_noApplication;
CNoLogicEditor g_noLogicEditor;
CBlockingModalWait g_blockingModalWait;

// Null means nothing installed; the atomics give any thread a whole pointer but do not keep the
// object alive.
std::atomic<CMessageBoxes*> g_messageBoxes{nullptr};
std::atomic<CApplicationServices*> g_application{nullptr};
std::atomic<CLogicEditor*> g_logicEditor{nullptr};
std::atomic<CModalWait*> g_modalWait{nullptr};

template <typename T>
T& InstalledOr(const std::atomic<T*>& installed, T& standIn)
{
    // Loaded once, so a concurrent Set to null between the test and the return cannot make the
    // result null.
    T* object = installed.load();
    return object != nullptr ? *object : standIn;
}

}

void CUserInterface::SetMessageBoxes(CMessageBoxes* messageBoxes)
{
    g_messageBoxes = messageBoxes;
}

void CUserInterface::SetApplication(CApplicationServices* application)
{
    g_application = application;
}

void CUserInterface::SetLogicEditor(CLogicEditor* logicEditor)
{
    g_logicEditor = logicEditor;
}

void CUserInterface::SetModalWait(CModalWait* modalWait)
{
    g_modalWait = modalWait;
}

CMessageBoxes& CUserInterface::MessageBoxes()
{
    return InstalledOr<CMessageBoxes>(g_messageBoxes, g_noMessageBoxes);
}

CApplicationServices& CUserInterface::Application()
{
    return InstalledOr<CApplicationServices>(g_application, g_noApplication);
}

CLogicEditor& CUserInterface::LogicEditor()
{
    return InstalledOr<CLogicEditor>(g_logicEditor, g_noLogicEditor);
}

CModalWait& CUserInterface::ModalWait()
{
    return InstalledOr<CModalWait>(g_modalWait, g_blockingModalWait);
}
