// Boxes asked from any thread and shown on the user-interface thread; default answers, logged, once its loop has gone.
#include "app/shell/CQtMessageBoxes.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/ShellText.h"
#include "foundation/ResourceStrings.h"

#include <QApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <condition_variable>

namespace {

constexpr std::uint32_t IDS_BOX_AFTER_EVENT_LOOP = 46501;
constexpr std::uint32_t IDS_ANSWER_OK = 46502;
constexpr std::uint32_t IDS_ANSWER_NO = 46503;

QMessageBox::Icon ToQtIcon(MessageBoxIcon icon)
{
    switch (icon) {
    case MessageBoxIcon::Information:
        return QMessageBox::Information;
    case MessageBoxIcon::Warning:
        return QMessageBox::Warning;
    case MessageBoxIcon::Error:
        return QMessageBox::Critical;
    case MessageBoxIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

}

// Shared between the asking thread and the queued call, and held by shared_ptr so either can
// outlive the other. done and answer change only under m_mutex, which `answered` waits with.
struct CQtMessageBoxes::Request {
    std::wstring text;
    MessageBoxIcon icon;
    bool question;
    std::condition_variable answered;
    bool done = false;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;

    // What a box gets without the user: No for a question, OK for a message.
    QMessageBox::StandardButton DefaultAnswer() const { return question ? QMessageBox::No : QMessageBox::Ok; }
};

// m_context is made on the constructing thread, whose event loop serves queued boxes. As the
// connection's context it also ends the aboutToQuit link when this object dies.
CQtMessageBoxes::CQtMessageBoxes() : m_context(std::make_unique<QObject>())
{
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m_context.get(),
                     [this] { Close(); });
}

CQtMessageBoxes::~CQtMessageBoxes()
{
    Close();
}

void CQtMessageBoxes::ShowMessage(const std::wstring& text, MessageBoxIcon icon)
{
    Ask(text, icon, false);
}

bool CQtMessageBoxes::AskYesNo(const std::wstring& text)
{
    return Ask(text, MessageBoxIcon::Question, true) == QMessageBox::Yes;
}

void CQtMessageBoxes::Close()
{
    std::vector<std::shared_ptr<Request>> pending;
    {
        std::lock_guard lock(m_mutex);
        // Setting m_closed and draining m_pending under one lock means no request can be queued
        // after this point and miss its answer. A second Close finds nothing pending.
        m_closed = true;
        pending.swap(m_pending);
        for (const auto& request : pending) {
            request->answer = request->DefaultAnswer();
            request->done = true;
            request->answered.notify_all();
        }
    }
    // The warnings are written after the lock is released.
    for (const auto& request : pending)
        WarnDefaultAnswer(*request);
}

QMessageBox::StandardButton CQtMessageBoxes::Ask(const std::wstring& text, MessageBoxIcon icon, bool question)
{
    auto request = std::make_shared<Request>();
    request->text = text;
    request->icon = icon;
    request->question = question;
    // On the user-interface thread the box is shown directly, closed or not. Queuing it and
    // waiting would block the very thread that must serve the queue.
    if (QThread::currentThread() == m_context->thread())
        return Show(*request);

    std::unique_lock lock(m_mutex);
    // Once closed, nothing serves the queue, so the default comes back at once.
    if (m_closed) {
        lock.unlock();
        WarnDefaultAnswer(*request);
        return request->DefaultAnswer();
    }
    m_pending.push_back(request);
    QMetaObject::invokeMethod(m_context.get(), [this, request] { Serve(request); }, Qt::QueuedConnection);
    // The predicate covers spurious wake-ups. Serve cannot set done before this wait releases the
    // lock.
    request->answered.wait(lock, [&request] { return request->done; });
    return request->answer;
}

QMessageBox::StandardButton CQtMessageBoxes::Show(const Request& request)
{
    // An open modal dialog takes precedence as parent, so the box stacks over it.
    QWidget* parent = QApplication::activeModalWidget();
    if (parent == nullptr)
        parent = QApplication::activeWindow();
    const QString text = QString::fromStdWString(request.text);
    if (request.question)
        return CShellHooks::Current().ShowMessageBox(parent, text, QMessageBox::Question,
                                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return CShellHooks::Current().ShowMessageBox(parent, text, ToQtIcon(request.icon), QMessageBox::Ok,
                                                 QMessageBox::Ok);
}

void CQtMessageBoxes::Serve(const std::shared_ptr<Request>& request)
{
    {
        std::lock_guard lock(m_mutex);
        // A request that Close answered while it waited in the queue shows no box.
        if (request->done)
            return;
    }
    const QMessageBox::StandardButton answer = Show(*request);
    std::lock_guard lock(m_mutex);
    // Close may have answered while the box was open. The caller already has the default then, and
    // this answer is dropped.
    if (request->done)
        return;
    request->answer = answer;
    request->done = true;
    std::erase(m_pending, request);
    request->answered.notify_all();
}

void CQtMessageBoxes::WarnDefaultAnswer(const Request& request)
{
    // The line names the default answer given and the box's text.
    const std::wstring answer = LoadResourceString(request.question ? IDS_ANSWER_NO : IDS_ANSWER_OK);
    ShellLog(ShellLogLevel::Warning, QString::fromStdWString(FormatResourceString(IDS_BOX_AFTER_EVENT_LOOP, answer,
                                                                                  request.text)));
}
