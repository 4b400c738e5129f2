// The device domain's message boxes, shown through the shell's hooks on the user-interface thread.
#pragma once

#include "devices/CMessageBoxes.h"

#include <QMessageBox>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QObject;

// Made on the user-interface thread after the QApplication. A box asked on that thread is shown at once; one
// asked by another thread is carried to it by a queued call and the asking thread waits for the answer. Once
// closed (the application's event loop has ended, or Close was called), a box asked by another thread, or still
// waiting for its turn, gets the default answer at once (OK, No) with a WARNING line, so shutdown never hangs.
class CQtMessageBoxes : public CMessageBoxes
{
public:
    CQtMessageBoxes();
    ~CQtMessageBoxes() override;
    CQtMessageBoxes(const CQtMessageBoxes&) = delete;
    CQtMessageBoxes& operator=(const CQtMessageBoxes&) = delete;

    void ShowMessage(const std::wstring& text, MessageBoxIcon icon) override;
    bool AskYesNo(const std::wstring& text) override;

    // Any thread. Idempotent.
    void Close();

private:
    struct Request;

    QMessageBox::StandardButton Ask(const std::wstring& text, MessageBoxIcon icon, bool question);
    static QMessageBox::StandardButton Show(const Request& request);
    void Serve(const std::shared_ptr<Request>& request);
    static void WarnDefaultAnswer(const Request& request);

    // Lives on the user-interface thread; queued calls go through it and die with it.
    std::unique_ptr<QObject> m_context;
    std::mutex m_mutex;
    bool m_closed = false;
    std::vector<std::shared_ptr<Request>> m_pending;
};
