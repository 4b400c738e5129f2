// The About box's layout: the program's name, the file version when it can be read, the notice with this year.
#include "app/shell/CAboutDlg.h"

#include "app/shell/ExecAppDialog.h"
#include "foundation/FileVersion.h"
#include "foundation/ResourceStrings.h"

#include <QApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// Each control's object name is its numeric id, so code that looks a control up by that number
// finds it. All visible texts come from resource strings.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QString::fromStdWString(LoadResourceString(46606)));

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));

    auto* name = new QLabel(QString::fromStdWString(LoadResourceString(46607)), this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);

    auto* version = new QLabel(QString::fromStdWString(LoadResourceString(46608)), this);
    version->setObjectName(QString::number(kVersionStatic));
    // The version label keeps its default resource text whenever the returned string contains
    // "Error". Otherwise the version is formatted into string 45002.
    const std::wstring fileVersion = GetFileVersionString(L"");
    if (fileVersion.find(L"Error") == std::wstring::npos)
        version->setText(QString::fromStdWString(FormatResourceString(45002, fileVersion)));

    // The year is read when the box is built and formatted into the notice text 40004.
    const int year = QDate::currentDate().year();
    auto* notice = new QLabel(QString::fromStdWString(FormatResourceString(40004, std::to_wstring(year))), this);
    notice->setObjectName(QString::number(kNoticeStatic));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Ok)->setText(QString::fromStdWString(LoadResourceString(46604)));
    connect(buttons, &QDialogButtonBox::accepted, this, &CAboutDlg::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(version);
    texts->addWidget(notice);
    auto* top = new QHBoxLayout;
    // Top-aligned, so the icon stays beside the name when the text column grows taller.
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}

void CAboutDlg::Run()
{
    ExecAppDialog(*this);
}
