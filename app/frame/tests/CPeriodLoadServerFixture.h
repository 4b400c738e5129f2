// The fixture of the period-load tests on the program's database on the test server, whose server the load loses.
#pragma once

#include "testing/appfixture/CApplicationFixture.h"

#include "app/document/CKelvaroDoc.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/CToolbarView.h"
#include "database/CDBArchRecord.h"
#include "devices/CDevice.h"
#include "foundation/ResourceStrings.h"
#include "testing/programdatabase/ProgramServerDatabase.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A fresh program database on the test server, named in "settings.ini", and a logger with two parameters, T1 and T2,
// whose period load loses the server.
class CPeriodLoadServerFixture : public CApplicationFixture
{
protected:
    static constexpr CTime kFrom = 1'772'316'000;

    // `mainDbLines` are added to the [MainDB] section of "settings.ini".
    void UseNewServerDatabase(const std::string& mainDbLines = {})
    {
        m_database.emplace();
        ASSERT_TRUE(m_database->Create());
        WriteSettings(m_database->MainDbSettings(mainDbLines));
    }

    // Starts the application with the logger `serial` in the database, T1 and T2 each holding one value ten seconds
    // after kFrom.
    void StartWithALogger(const wchar_t* serial)
    {
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        CdbLoggers& db = *App().GetDatabase();
        m_logger = CDBDeviceDescr(0, 1, serial, 0, 1);
        m_logger.m_id = db.AddDevice(m_logger);
        ASSERT_NE(0, m_logger.m_id);
        m_parameters.clear();
        for (const wchar_t* name : {L"T1", L"T2"}) {
            const std::int32_t id = db.AddDevLogic(CDBDevLogicDescr(0, m_logger.m_id, 0, 0, name, 1, 0), true);
            ASSERT_NE(0, id);
            m_parameters.push_back(id);
            CDBArchRecord value;
            value.m_paramId = id;
            value.m_state = 0;
            value.m_dateTime = kFrom + 10;
            value.m_data = 20.0;
            ASSERT_TRUE(db.AddArchRecord(value));
        }
        ASSERT_TRUE(db.GetConnection().Commit());
    }

    // Shows `frame` with the logger as the document's current device.
    void ShowWithTheLogger(CMainFrame& frame)
    {
        frame.show();
        CKelvaroDoc& document = *App().GetCurrentDocument();
        CDevice* device = document.AddDevice(std::make_unique<CDevice>(m_logger), false);
        ASSERT_TRUE(document.SetCurrentDevice(device));
        document.UpdateAllViews(CUpdateHint(CDocumentServices::kHintCurrentDataReset, device));
    }

    static void LoadOn(CMainFrame& frame, CTime from, CTime to)
    {
        auto param = std::make_unique<MsgParamLoadArchData>();
        param->m_from = from;
        param->m_to = to;
        ASSERT_TRUE(frame.OnLoadArchData(std::move(param)));
    }

    // Sets the period of the archive toolbar, presses its "Load" as the user does, and lets the load it posts run to
    // its end.
    static void PressLoad(CMainFrame& frame, CTime from, CTime to)
    {
        CToolbarView* toolbar = frame.ArchiveToolbar();
        ASSERT_NE(nullptr, toolbar);
        toolbar->SetPeriod(from, to);
        QTest::mouseClick(&toolbar->LoadButton(), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(&frame, QEvent::MetaCall);
    }

    // Loads thirty days from kFrom on `frame`: more slices than are read ahead of the third.
    static void LoadThirtyDaysOn(CMainFrame& frame) { LoadOn(frame, kFrom, kFrom + 30 * 86400); }

    // The line a box of a failed database call ends with when the database does not answer.
    static QString NoAnswerLine() { return QStringLiteral("\n") + QString::fromStdWString(LoadResourceString(41308)); }

    // The box that ends a load that read neither T1, T2 nor the event log of a database that does not answer.
    static QString NothingReadBox()
    {
        const QString names = QStringLiteral("\nT1\nT2\n") + QString::fromStdWString(LoadResourceString(46558));
        return QString::fromStdWString(LoadResourceString(46557)).replace(QStringLiteral("%1"), names) + NoAnswerLine();
    }

    // Shows `frame` with the logger as the document's current device and loads thirty days from kFrom, so that a
    // loss of the server at the third read meets both parameters' reads. The load ends with the box that names T1
    // and T2 as not read and says that the database does not answer.
    void LoadThirtyDays(CMainFrame& frame)
    {
        ASSERT_NO_FATAL_FAILURE(ShowWithTheLogger(frame));
        Hooks().ExpectBox(NothingReadBox(), QMessageBox::Warning);
        ASSERT_NO_FATAL_FAILURE(LoadThirtyDaysOn(frame));
    }

    // The frame tells that the server is lost, and the program log names each archive and the event log not read.
    void ExpectTheServerLost(CMainFrame& frame)
    {
        EXPECT_FALSE(frame.StatusPane(3).property("connected").toBool());
        EXPECT_EQ(QString::fromStdWString(LoadResourceString(46559)), frame.StatusPane(0).text());
        EXPECT_EQ(1u, CountLogFile("WARNING: Archive of parameter 'T1'"));
        EXPECT_EQ(1u, CountLogFile("WARNING: Archive of parameter 'T2'"));
        EXPECT_EQ(1u, CountLogFile("WARNING: Event log of data logger #"
                                   + std::string(m_logger.m_serialNo.begin(), m_logger.m_serialNo.end())));
    }

    std::optional<ProgramServerDatabase> m_database;
    CDBDeviceDescr m_logger;
    // The ids of T1 and T2.
    std::vector<std::int32_t> m_parameters;
};
