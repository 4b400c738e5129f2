// The label pane and the serial-number pane on the main frame, against the embedded database.
#include "app/shell/CBusyState.h"
#include "app/shell/CDialogOpeners.h"
#include "app/frame/CLabelView.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/CSerialNoView.h"
#include "database/CDBDeviceLabelDescr.h"
#include "database/tests/SqlTestSupport.h"
#include "foundation/ResourceStrings.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QDockWidget>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace {

// Looks up a resource string by id and turns the std::wstring into a QString, so expectations
// compare with what the views show.
QString Text(std::uint32_t id)
{
    return QString::fromStdWString(LoadResourceString(id));
}

// As Text, with insert substituted into the resource string by FormatResourceString.
QString Format(std::uint32_t id, const std::wstring& insert)
{
    return QString::fromStdWString(FormatResourceString(id, insert));
}

// Answers popup menus by recording every entry's enabled state and choosing nothing.
class CMenuStateHooks : public CShellHooks
{
public:
    // Records the menu's objectName and the enabled state of each non-separator action, keyed by
    // its data() as an int. It then returns nullptr so no command runs. Entries with the same data
    // value overwrite each other, and an action without data lands on key 0.
    QAction* ExecPopupMenu(QMenu& menu, const QPoint&) override
    {
        m_number = menu.objectName();
        // Cleared for each menu, so after several menus only the last one's states remain; m_count
        // tells how many were shown.
        m_enabled.clear();
        for (QAction* action : menu.actions()) {
            if (!action->isSeparator())
                m_enabled[action->data().toInt()] = action->isEnabled();
        }
        ++m_count;
        return nullptr;
    }

    // objectName of the last menu shown; the tests compare it with fixed strings to tell which
    // menu opened.
    QString m_number;
    std::map<int, bool> m_enabled;
    // Menus shown while installed. OpenMenu uses m_enabled only when this is exactly 1.
    int m_count = 0;
};

// The main frame on the fixture's embedded database, logged in as "root" (who holds DB_CONFIG).
class LoggerPanesTest : public CApplicationFixture
{
protected:
    // The order matters. Dialog openers are cleared first, then the frame is destroyed while the
    // application still runs. The application is stopped last, and only when StartFrame started
    // it; UpdateScriptRemovesLinksOfMissingLabels starts and stops it itself.
    ~LoggerPanesTest() override
    {
        CDialogOpeners::Clear();
        m_frame.reset();
        if (m_started)
            StopApplication();
    }

    // Starts the application, shows a 1280×800 main frame, waits until it is exposed and then
    // records every document update hint in m_hints. With logIn it logs in as root, and a refusal
    // fails the test without stopping it.
    CMainFrame& StartFrame(bool logIn = true)
    {
        StartApplication();
        m_started = true;
        m_frame = std::make_unique<CMainFrame>(App());
        m_frame->resize(1280, 800);
        m_frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        // The frame is the connection's context, so the connection ends when the frame is
        // destroyed, which the destructor does before the fixture's members go.
        QObject::connect(App().GetCurrentDocument(), &CKelvaroDoc::UpdateHint, m_frame.get(),
                         [this](const CUpdateHint& hint) {
                             m_hints.push_back({hint.Number(), hint.Device()});
                             // At the hint that opens a reload, records whether either tree would
                             // still repaint. A true entry means a tree could paint a half-loaded
                             // state.
                             if (hint.Number() == CKelvaroDoc::kHintReloadBegins)
                                 m_redrawDuringLoad.push_back(
                                     Labels().Tree().viewport()->updatesEnabled()
                                     || SerialNos().Tree().viewport()->updatesEnabled());
                         });
        if (logIn) {
            EXPECT_TRUE(LogInAs(L"root"));
        }
        return *m_frame;
    }

    CMainFrame& Frame() { return *m_frame; }
    CKelvaroDoc& Doc() { return *App().GetCurrentDocument(); }
    CdbLoggers& Db() { return *App().GetDatabase(); }
    CLabelView& Labels() { return *m_frame->LabelView(); }
    CSerialNoView& SerialNos() { return *m_frame->SerialNoView(); }
    // DatabasePath() as a std::string, the form QueryColumn and ExecuteCommitted take.
    std::string Path() const { return DatabasePath().string(); }

    // Inserts a label row straight into the database, outside the panes. A 0 id fails the test but
    // is still returned.
    std::int32_t AddLabelRow(const std::wstring& text)
    {
        const std::int32_t id = Db().AddLabel(CDBLabelDescr(0, text));
        EXPECT_NE(0, id);
        return id;
    }

    // Inserts a device row with only its serial number set. A non-zero labelId also inserts a
    // DEVICELABEL link with the given active flag and a fixed begin time. With labelId 0 there is
    // no link, and the device shows under "<No Label>" after a load.
    std::int32_t AddDeviceRow(const std::wstring& serialNo, std::int32_t labelId = 0, int active = 1)
    {
        CDBDeviceDescr device;
        device.m_serialNo = serialNo;
        const std::int32_t id = Db().AddDevice(device);
        EXPECT_NE(0, id);
        if (labelId != 0) {
            CDBDeviceLabelDescr link;
            link.m_deviceId = id;
            link.m_labelId = labelId;
            link.m_isActive = active;
            link.m_beginTime = 1'700'000'000;
            EXPECT_NE(0, Db().AddDeviceLabel(link));
        }
        return id;
    }

    // Linear search of the document's devices. The first device with that serial wins, and nullptr
    // means none.
    CDevice* DeviceBySerial(const std::wstring& serialNo)
    {
        for (const auto& device : Doc().GetDevices()) {
            if (device->m_serialNo == serialNo)
                return device.get();
        }
        return nullptr;
    }

    CLabel* LabelByText(const std::wstring& text) { return Doc().FindLabelByText(text); }

    // A connected logger linked to the device; a KX5 when `kx5`.
    CDetectedDevice* Connect(CDevice* device, bool kx5)
    {
        // The detected device carries the document device's serial and a fixed port. kx5 picks
        // kKX5ModelName with protocol version 0; otherwise it gets "LOGGER-2" with version 2. The
        // serial-number menu test shows the KX5 getting fewer commands enabled.
        auto logger = std::make_unique<CDetectedDevice>();
        logger->SetSerialNumber(device->m_serialNo);
        logger->SetInternalName(kx5 ? kKX5ModelName : L"LOGGER-2");
        logger->m_protocolVersion = kx5 ? 0 : 2;
        logger->SetPortName(L"/dev/pts/9");
        // AddConnected takes ownership, and LinkDetectedDevice ties the returned logger to the
        // document device. Unlinking it later disables the connection commands in the menus.
        CDetectedDevice* added = Doc().AddConnected(std::move(logger), true);
        Doc().LinkDetectedDevice(added, device);
        return added;
    }

    // Brings the view's pane to the front of the tabbed panes, as a click on its tab does.
    void Raise(CLoggerPaneView& view)
    {
        // Any view that is not the label view is taken to live in the serial-number pane.
        QDockWidget& pane = &view == m_frame->LabelView() ? m_frame->LabelPane() : m_frame->SerialNoPane();
        pane.raise();
        // The test polls until the raised view is visible, with 30 s as a ceiling.
        ASSERT_TRUE(QTest::qWaitFor([&view] { return view.isVisible(); }, 30000));
    }

    // The texts of the children of `parent` in the column, in tree order.
    static QStringList Children(CTkTreeCtrl& tree, HTREEITEM parent, int column)
    {
        QStringList texts;
        // Walks the first child and then its next siblings. A null item ends the loop, so an item
        // without children gives an empty list.
        for (HTREEITEM item = tree.GetNextItem(parent, TVGN_CHILD); item != nullptr;
             item = tree.GetNextItem(item, TVGN_NEXT))
            texts << tree.GetItemText(item, column);
        return texts;
    }

    // The context menu of the view's tree as a mouse opens it over `item` (the empty area for null); the menu's
    // entries with their enabled states.
    std::map<int, bool> OpenMenu(CLoggerPaneView& view, HTREEITEM item, QString* number = nullptr)
    {
        Raise(view);
        CTkTreeCtrl& tree = view.Tree();
        // By default the point is 5 px in and 3 px above the viewport's bottom, in the empty space
        // below the items. For an item, the tree scrolls it into view and the centre of its
        // rectangle is used.
        QPoint point(5, tree.viewport()->height() - 3);
        if (item != nullptr) {
            EXPECT_TRUE(tree.EnsureVisible(item));
            QRect rect;
            EXPECT_TRUE(tree.GetItemRect(item, rect, false));
            point = rect.center();
        }
        // The local hooks replace the fixture's only for this one event. The fixture's hooks are
        // reinstalled before the local object goes out of scope at the end of this method.
        CMenuStateHooks hooks;
        CShellHooks::Install(&hooks);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, tree.viewport()->mapToGlobal(point));
        QApplication::sendEvent(tree.viewport(), &event);
        CShellHooks::Install(&Hooks());
        if (number != nullptr)
            *number = hooks.m_number;
        // The states are returned only when exactly one menu was shown; no menu or several give an
        // empty map.
        return hooks.m_count == 1 ? hooks.m_enabled : std::map<int, bool>{};
    }

    // Runs the command from the view's context menu as the user would: the menu opens on the item and the
    // command is chosen.
    void ChooseFromMenu(CLoggerPaneView& view, HTREEITEM item, int command)
    {
        Raise(view);
        CTkTreeCtrl& tree = view.Tree();
        // Unlike OpenMenu, this asserts, so an item that cannot be shown or placed stops the test.
        ASSERT_TRUE(tree.EnsureVisible(item));
        QRect rect;
        ASSERT_TRUE(tree.GetItemRect(item, rect, false));
        // The command is registered before the event, so the fixture's hook answers this menu with
        // it and the command runs inside sendEvent.
        Hooks().ExpectMenu(command);
        QContextMenuEvent event(QContextMenuEvent::Mouse, rect.center(), tree.viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(tree.viewport(), &event);
    }

    // The input dialog as the label command opens it: each answer types its text and presses OK; the value the
    // dialog showed first is recorded. An empty queue cancels.
    void InstallInput(std::deque<QString> answers)
    {
        m_shownValues.clear();
        // The queue lives in a shared_ptr the lambda captures by value, so each pop carries over
        // to the next call of the opener. Each call records the value the dialog showed and its
        // "caption|prompt". It then returns Rejected on an empty queue, or writes the front answer
        // and returns Accepted. m_captions is not cleared here and accumulates across installs.
        auto queue = std::make_shared<std::deque<QString>>(std::move(answers));
        CDialogOpeners::Install(ShellDialog::InputValue, [this, queue](const DialogRequest& request) {
            m_shownValues << *request.value;
            m_captions << request.caption + QLatin1Char('|') + request.prompt;
            if (queue->empty())
                return static_cast<int>(QDialog::Rejected);
            *request.value = queue->front();
            queue->pop_front();
            return static_cast<int>(QDialog::Accepted);
        });
    }

    // One update hint as received: its number and the device it names, null when it names none.
    struct Hint {
        std::uint32_t number;
        CDevice* device;
    };
    std::vector<Hint> m_hints;
    // One entry per reload-begin hint; false means both trees had repaints off when the load
    // began.
    std::vector<bool> m_redrawDuringLoad;
    QStringList m_shownValues;
    QStringList m_captions;

private:
    // Set by StartFrame, so the destructor stops only an application it started.
    bool m_started = false;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(LoggerPanesTest, CreateLabelRefusesDuplicatesAndUnstorableTextAndStoresQuotesExactly)
{
    StartFrame();
    AddLabelRow(L"Alpha");
    Frame().LoadDatabaseContent();

    // The same text again, then the same letters in another case.
    InstallInput({"Alpha", "alpha"});
    // "Alpha" matches the stored label and is refused with the information box. The dialog then
    // comes back showing "Alpha", and "alpha" is accepted, so the duplicate check tells case
    // apart.
    Hooks().ExpectBox(Format(40376, L"Alpha"), QMessageBox::Information);
    ChooseFromMenu(Labels(), Labels().NoLabelItem(), CLabelView::kCommandCreateLabel);
    EXPECT_EQ((QStringList{"New label", "Alpha"}), m_shownValues);
    EXPECT_EQ(Text(40370) + "|" + Text(40371), m_captions.front());
    ASSERT_NE(nullptr, LabelByText(L"alpha"));

    // A quote and a comment marker stored and shown exactly as typed.
    InstallInput({"O'Brien; --"});
    ChooseFromMenu(Labels(), Labels().NoLabelItem(), CLabelView::kCommandCreateLabel);
    CDBLabelDescr stored;
    // The label is read back by its full text, quote and "--" included.
    ASSERT_TRUE(Db().GetLabelByText(L"O'Brien; --", stored));
    EXPECT_NE(0, stored.m_id);

    // A character code page 1251 cannot hold is refused and the dialog comes back with it; cancelled then.
    InstallInput({QString::fromUtf8("中")});
    Hooks().ExpectBox(Format(47571, L"中"), QMessageBox::Warning);
    ChooseFromMenu(Labels(), Labels().NoLabelItem(), CLabelView::kCommandCreateLabel);
    EXPECT_EQ((QStringList{"New label", QString::fromUtf8("中")}), m_shownValues);
    // No label row holds a "?" in place of the refused character.
    EXPECT_EQ((std::vector<std::string>{"0"}), QueryColumn(Path(), "select count(*) from LABEL where LABEL = '?'"));

    // The tree: "<No Label>" and the labels by text, the database rows and the user events.
    EXPECT_EQ((QStringList{"<No Label>", "Alpha", "O'Brien; --", "alpha"}),
              Children(Labels().Tree(), TVI_ROOT, 0));
    EXPECT_EQ((std::vector<std::string>{"Alpha", "O'Brien; --", "alpha"}),
              QueryColumn(Path(), "select LABEL from LABEL order by LABEL"));
    CDBRowList<CDBEventRecord> events;
    ASSERT_TRUE(Db().GetEvents(0, 4'000'000'000LL, events));
    std::vector<std::wstring> texts;
    for (const CDBEventRecord& event : events)
        texts.push_back(event.m_text);
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), FormatResourceString(40377, L"alpha")));
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), FormatResourceString(40377, L"O'Brien; --")));
    // Two labels were created, "alpha" and "O'Brien; --"; each wrote one event and one log line.
    EXPECT_EQ(2u, CountLogFile(Text(45075).toStdString()));
}

TEST_F(LoggerPanesTest, DeleteLabelRefusesACarriedLabelAndTakesTheLinkHistoryOfAnUnlinkedOne)
{
    StartFrame();
    const std::int32_t carried = AddLabelRow(L"Carried");
    const std::int32_t former = AddLabelRow(L"Former");
    AddDeviceRow(L"0001", carried);
    AddDeviceRow(L"0002", former, 0);
    AddDeviceRow(L"0003", former, 0);
    Frame().LoadDatabaseContent();

    // A label a logger carries now: 40380, nothing changes.
    Hooks().ExpectBox(Text(40380), QMessageBox::Information);
    ChooseFromMenu(Labels(), Labels().ItemOfLabel(LabelByText(L"Carried")), CLabelView::kCommandDeleteLabel);
    EXPECT_NE(nullptr, LabelByText(L"Carried"));
    // Both label rows are still there after the refusal.
    EXPECT_EQ((std::vector<std::string>{"2"}), QueryColumn(Path(), "select count(*) from LABEL"));

    // A label with only an inactive history: asked, then the row and its links go, the event is written.
    const QString question = Text(40381) + "\n\n" + Format(40382, L"Former");
    Hooks().ExpectBox(question, QMessageBox::Question, QMessageBox::Yes);
    ChooseFromMenu(Labels(), Labels().ItemOfLabel(LabelByText(L"Former")), CLabelView::kCommandDeleteLabel);
    EXPECT_EQ(nullptr, LabelByText(L"Former"));
    // The label's row and both its inactive links are gone, while the carried label's single link
    // is untouched.
    EXPECT_EQ((std::vector<std::string>{"0"}),
              QueryColumn(Path(), "select count(*) from LABEL where ID = " + std::to_string(former)));
    EXPECT_EQ((std::vector<std::string>{"0"}),
              QueryColumn(Path(), "select count(*) from DEVICELABEL where LABEL_ID = " + std::to_string(former)));
    EXPECT_EQ((std::vector<std::string>{"1"}),
              QueryColumn(Path(), "select count(*) from DEVICELABEL where LABEL_ID = " + std::to_string(carried)));
    EXPECT_EQ((QStringList{"<No Label>", "Carried"}), Children(Labels().Tree(), TVI_ROOT, 0));
    CDBRowList<CDBEventRecord> events;
    ASSERT_TRUE(Db().GetEvents(0, 4'000'000'000LL, events));
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const CDBEventRecord& event) {
        return event.m_text == FormatResourceString(40383, L"Former");
    }));
    EXPECT_EQ(1u, CountLogFile(Text(45077).toStdString()));
}

TEST_F(LoggerPanesTest, UpdateScriptRemovesLinksOfMissingLabels)
{
    // The database made without the script (and the later ones), an orphan link planted, then the scripts land.
    const std::filesystem::path scripts = ProgramFolder() / "Update" / "ConfDB";
    const std::filesystem::path aside = ProgramFolder() / "aside";
    std::filesystem::create_directories(aside);
    for (const auto& entry : std::filesystem::directory_iterator(scripts)) {
        if (entry.path().filename().string() >= "2026.12.15.sql")
            std::filesystem::rename(entry.path(), aside / entry.path().filename());
    }
    StartApplication();
    const std::int32_t label = AddLabelRow(L"Kept");
    const std::int32_t device = AddDeviceRow(L"0001", label, 0);
    StopApplication();
    // A link to label id 999999, which no label row has, is written straight into the database
    // while the application is stopped. With the kept link that makes two rows.
    ExecuteCommitted(Path(), {"insert into DEVICELABEL (ID, DEVICE_ID, LABEL_ID, ISACTIVE, BEGIN_TIME) values "
                              "(gen_id(GEN_DEVICELABEL_ID, 1), "
                                  + std::to_string(device) + ", 999999, 0, '2024-01-01 00:00:00')"});
    EXPECT_EQ((std::vector<std::string>{"2"}), QueryColumn(Path(), "select count(*) from DEVICELABEL"));

    // The scripts go back and the next start runs them; only the link to the existing label should
    // remain.
    for (const auto& entry : std::filesystem::directory_iterator(aside))
        std::filesystem::rename(entry.path(), scripts / entry.path().filename());
    StartApplication();
    EXPECT_EQ((std::vector<std::string>{std::to_string(label)}), QueryColumn(Path(), "select LABEL_ID from DEVICELABEL"));
    StopApplication();
}

TEST_F(LoggerPanesTest, LabelMenuFollowsTheSelectionAndDoubleClickOnALabelClearsTheCurrentLogger)
{
    StartFrame();
    const std::int32_t label = AddLabelRow(L"North");
    AddDeviceRow(L"0001", label);
    AddDeviceRow(L"0002");
    Frame().LoadDatabaseContent();

    QString number;
    // On "<No Label>" 32781 is disabled, and on a label it is enabled. A logger item opens the
    // menu named "354", where 32782 is enabled and 32792 is not, since no logger is connected
    // here.
    std::map<int, bool> menu = OpenMenu(Labels(), Labels().NoLabelItem(), &number);
    EXPECT_EQ("353", number);
    EXPECT_EQ((std::map<int, bool>{{32780, true}, {32781, false}}), menu);
    menu = OpenMenu(Labels(), Labels().ItemOfLabel(LabelByText(L"North")), &number);
    EXPECT_EQ((std::map<int, bool>{{32780, true}, {32781, true}}), menu);
    menu = OpenMenu(Labels(), Labels().ItemOfDevice(DeviceBySerial(L"0002")), &number);
    EXPECT_EQ("354", number);
    EXPECT_TRUE(menu.at(32782));
    EXPECT_FALSE(menu.at(32792));

    // A double-click on a label item while a logger is current: no logger current, 10111 with null.
    CDevice* device = DeviceBySerial(L"0001");
    ASSERT_TRUE(Doc().SetCurrentDevice(device));
    HTREEITEM labelItem = Labels().ItemOfLabel(LabelByText(L"North"));
    Raise(Labels());
    QRect rect;
    ASSERT_TRUE(Labels().Tree().GetItemRect(labelItem, rect, false));
    // Hints are cleared so the check sees only what the double-click sends.
    m_hints.clear();
    QTest::mouseDClick(Labels().Tree().viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(nullptr, Doc().GetCurrentDevice());
    ASSERT_EQ(1u, m_hints.size());
    EXPECT_EQ(10111u, m_hints[0].number);
    EXPECT_EQ(nullptr, m_hints[0].device);

    // A double-click on a logger makes it current; while busy it is refused.
    HTREEITEM loggerItem = Labels().ItemOfDevice(device);
    ASSERT_TRUE(Labels().Tree().EnsureVisible(loggerItem));
    ASSERT_TRUE(Labels().Tree().GetItemRect(loggerItem, rect, false));
    QTest::mouseDClick(Labels().Tree().viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(device, Doc().GetCurrentDevice());
    ASSERT_TRUE(Doc().SetCurrentDevice(nullptr));
    {
        // While the busy guard lives, both commands are disabled and the double-click signal
        // changes nothing, so no device becomes current.
        CBusyState::Guard busy;
        Labels().Tree().SelectItem(loggerItem);
        EXPECT_FALSE(Labels().IsCommandEnabled(CLoggerPaneView::kCommandDeleteLogger));
        EXPECT_FALSE(Labels().IsCommandEnabled(CLoggerPaneView::kCommandCreateLabel));
        emit Labels().Tree().doubleClicked(QModelIndex());
    }
    EXPECT_EQ(nullptr, Doc().GetCurrentDevice());
}

TEST_F(LoggerPanesTest, ContentLoadRepaintsOnlyWhenCompleteAndSynchronisedLoggersBringTheirLabels)
{
    StartFrame();
    for (const wchar_t* text : {L"Cellar", L"Attic", L"Barn"})
        AddLabelRow(text);
    CDBLabelDescrList labels;
    ASSERT_TRUE(Db().GetLabels(labels));
    int i = 0;
    // Devices 0001 to 0003 get one label each, in the order GetLabels returns them; 0009 gets
    // none.
    for (const CDBLabelDescr& label : labels)
        AddDeviceRow(L"000" + std::to_wstring(++i), label.m_id);
    AddDeviceRow(L"0009");
    Frame().LoadDatabaseContent();

    // Exactly one reload began, and at that point neither tree would repaint; after the load the
    // label tree repaints again.
    EXPECT_EQ((std::vector<bool>{false}), m_redrawDuringLoad);
    EXPECT_TRUE(Labels().Tree().viewport()->updatesEnabled());
    EXPECT_EQ((QStringList{"<No Label>", "Attic", "Barn", "Cellar"}), Children(Labels().Tree(), TVI_ROOT, 0));
    EXPECT_EQ((QStringList{"0009"}), Children(Labels().Tree(), Labels().NoLabelItem(), 1));
    EXPECT_EQ((QStringList{"0001", "0002", "0003", "0009"}), Children(SerialNos().Tree(), TVI_ROOT, 0));
    // The serial tree's second column shows each device's label text, with "<No Label>" for 0009.
    EXPECT_EQ((QStringList{"Attic", "Barn", "Cellar", "<No Label>"}), Children(SerialNos().Tree(), TVI_ROOT, 1));

    // A synchronisation made a label the tree has not seen, then the device with it.
    CLabel* fresh = Doc().AddLabel(std::make_unique<CLabel>(CDBLabelDescr(777, L"Dock")), false);
    CDBDeviceDescr row;
    row.m_id = 778;
    row.m_serialNo = L"0010";
    auto device = std::make_unique<CDevice>(row);
    device->m_labelLink = fresh;
    CDevice* added = Doc().AddDevice(std::move(device), true);
    HTREEITEM dock = Labels().ItemOfLabel(fresh);
    ASSERT_NE(nullptr, dock);
    EXPECT_EQ((QStringList{"0010"}), Children(Labels().Tree(), dock, 1));
    EXPECT_EQ((QStringList{"<No Label>", "Attic", "Barn", "Cellar", "Dock"}), Children(Labels().Tree(), TVI_ROOT, 0));
    EXPECT_EQ(Labels().ItemOfDevice(added), Labels().Tree().GetFirstSelectedItem());

    // Removing the label while the device still points to it: the device moves to "<No Label>" in both panes,
    // and nothing reads the gone label (clean under AddressSanitizer).
    Doc().RemoveLabel(fresh);
    EXPECT_EQ(nullptr, Labels().ItemOfLabel(fresh));
    EXPECT_EQ((QStringList{"0009", "0010"}), Children(Labels().Tree(), Labels().NoLabelItem(), 1));
    EXPECT_EQ("<No Label>", SerialNos().Tree().GetItemText(SerialNos().ItemOfDevice(added), 1));
    // The menu is opened on the moved device after its label is gone; only that it opens is
    // exercised, not its states.
    OpenMenu(Labels(), Labels().ItemOfDevice(added));

    // A deleted device is gone from both maps and trees.
    Doc().RemoveDevice(added);
    EXPECT_EQ(nullptr, Labels().ItemOfDevice(added));
    EXPECT_EQ(nullptr, SerialNos().ItemOfDevice(added));
    EXPECT_EQ((QStringList{"0001", "0002", "0003", "0009"}), Children(SerialNos().Tree(), TVI_ROOT, 0));
}

TEST_F(LoggerPanesTest, SerialNumberMenuEnablesTheLoggerCommandsByConnectionAndModel)
{
    StartFrame();
    AddDeviceRow(L"0001");
    AddDeviceRow(L"K001");
    Frame().LoadDatabaseContent();
    CDevice* general = DeviceBySerial(L"0001");
    CDevice* kx5 = DeviceBySerial(L"K001");
    Connect(general, false);
    Connect(kx5, true);

    struct Case {
        const char* name;
        CDevice* device;
        std::map<int, bool> expected;
    };
    // A connected general logger gets all eight commands enabled, while a connected KX5 has 32795,
    // 32796 and 32800 disabled.
    const std::map<int, bool> allConnected = {{32782, true}, {32784, true}, {32788, true}, {32792, true},
                                              {32793, true}, {32795, true}, {32796, true}, {32800, true}};
    const std::map<int, bool> kx5Connected = {{32782, true}, {32784, true}, {32788, true}, {32792, true},
                                              {32793, true}, {32795, false}, {32796, false}, {32800, false}};
    for (const Case& entry : {Case{"general", general, allConnected}, Case{"KX5", kx5, kx5Connected}}) {
        SCOPED_TRACE(entry.name);
        QString number;
        EXPECT_EQ(entry.expected, OpenMenu(SerialNos(), SerialNos().ItemOfDevice(entry.device), &number));
        EXPECT_EQ("354", number);
    }

    // The selected logger loses its connected logger: the six commands go, Delete and the parameters stay.
    SerialNos().Tree().SelectItem(SerialNos().ItemOfDevice(general));
    Doc().UnlinkDetectedDevice(general);
    const std::map<int, bool> unlinked = {{32782, true}, {32784, true}, {32788, false}, {32792, false},
                                          {32793, false}, {32795, false}, {32796, false}, {32800, false}};
    EXPECT_EQ(unlinked, OpenMenu(SerialNos(), SerialNos().ItemOfDevice(general)));

    // No row selected: the menu still opens, every entry disabled.
    SerialNos().Tree().SelectItem(nullptr);
    // With a null item the menu opens on empty space with nothing selected, and still lists all
    // eight entries.
    std::map<int, bool> none = OpenMenu(SerialNos(), nullptr);
    ASSERT_EQ(8u, none.size());
    for (const auto& [command, enabled] : none)
        EXPECT_FALSE(enabled) << command;
}

TEST_F(LoggerPanesTest, PaneCommandRunsThroughTheMainFrameAndPutsThePreviousLoggerBack)
{
    StartFrame();
    AddDeviceRow(L"0001");
    AddDeviceRow(L"0002");
    Frame().LoadDatabaseContent();
    CDetectedDevice* first = Connect(DeviceBySerial(L"0001"), false);
    CDetectedDevice* second = Connect(DeviceBySerial(L"0002"), false);
    // first is current before the pane command runs.
    ASSERT_TRUE(Doc().SetCurrentConnected(first));

    CDetectedDevice* opened = nullptr;
    CDetectedDevice* currentDuring = nullptr;
    // The opener records which connected logger the dialog got and which one was current while it
    // ran.
    CDialogOpeners::Install(ShellDialog::LoggerSettings, [&](const DialogRequest& request) {
        opened = request.connected;
        currentDuring = Doc().GetCurrentConnected();
        return static_cast<int>(QDialog::Accepted);
    });
    ChooseFromMenu(SerialNos(), SerialNos().ItemOfDevice(DeviceBySerial(L"0002")), CLoggerPaneView::kCommandSettings);
    EXPECT_EQ(second, opened);
    EXPECT_EQ(second, currentDuring);
    EXPECT_EQ(first, Doc().GetCurrentConnected());

    // A command that empties the list leaves no logger current.
    CDialogOpeners::Install(ShellDialog::Battery, [&](const DialogRequest&) {
        // The list is emptied while the dialog runs, so no logger is left to put back.
        Doc().RemoveAllConnected();
        return static_cast<int>(QDialog::Accepted);
    });
    ChooseFromMenu(Labels(), Labels().ItemOfDevice(DeviceBySerial(L"0002")),
                   CLoggerPaneView::kCommandBatteryReplacement);
    EXPECT_EQ(nullptr, Doc().GetCurrentConnected());
}

TEST_F(LoggerPanesTest, DeleteLoggerFromThePaneRemovesTheRowTheDeviceAndBothItems)
{
    StartFrame();
    const std::int32_t label = AddLabelRow(L"Shed");
    const std::int32_t id = AddDeviceRow(L"0001", label);
    AddDeviceRow(L"0002");
    Frame().LoadDatabaseContent();
    CDevice* device = DeviceBySerial(L"0001");

    // The question joins two resource strings with a blank line, and Yes confirms the delete.
    Hooks().ExpectBox(QString::fromStdWString(LoadResourceString(40700) + L"\n\n" + FormatResourceString(40701, L"0001")),
                      QMessageBox::Question, QMessageBox::Yes);
    ChooseFromMenu(SerialNos(), SerialNos().ItemOfDevice(device), CLoggerPaneView::kCommandDeleteLogger);
    EXPECT_EQ(nullptr, DeviceBySerial(L"0001"));
    EXPECT_EQ((std::vector<std::string>{"0"}),
              QueryColumn(Path(), "select count(*) from DEVICE where ID = " + std::to_string(id)));
    EXPECT_EQ((QStringList{"0002"}), Children(SerialNos().Tree(), TVI_ROOT, 0));
    // The "Shed" item stays, with no logger under it.
    EXPECT_EQ((QStringList{}), Children(Labels().Tree(), Labels().ItemOfLabel(LabelByText(L"Shed")), 1));
}

TEST_F(LoggerPanesTest, ReappliedLanguageBringsTheNoLabelTextsBack)
{
    StartFrame();
    AddDeviceRow(L"0001");
    Frame().LoadDatabaseContent();
    CTkTreeCtrl& serialTree = SerialNos().Tree();
    HTREEITEM item = SerialNos().ItemOfDevice(DeviceBySerial(L"0001"));
    // Both "<No Label>" texts are overwritten, so only ApplyLanguage can bring them back.
    serialTree.SetSubItem(item, 1, TKSUB_TEXT, "stale", 0, nullptr, 0, 0);
    Labels().Tree().SetItemText(Labels().NoLabelItem(), "stale");

    Frame().ApplyLanguage();
    EXPECT_EQ("<No Label>", serialTree.GetItemText(item, 1));
    EXPECT_EQ("<No Label>", Labels().Tree().GetItemText(Labels().NoLabelItem(), 0));
}

TEST_F(LoggerPanesTest, NewUserSeesBothPanesAfterALoadAndASearch)
{
    StartFrame();
    const std::int32_t cellar = AddLabelRow(L"Cellar");
    const std::int32_t attic = AddLabelRow(L"Attic");
    const std::int32_t barn = AddLabelRow(L"Barn");
    AddDeviceRow(L"0001", cellar);
    AddDeviceRow(L"K0001", attic);
    AddDeviceRow(L"0003", barn);
    AddDeviceRow(L"0004", cellar);
    AddDeviceRow(L"0005");
    AddDeviceRow(L"0006");
    Frame().LoadDatabaseContent();
    // The two loggers a search finds, linked as the search links them.
    Connect(DeviceBySerial(L"0001"), false);
    Connect(DeviceBySerial(L"K0001"), true);

    EXPECT_EQ((QStringList{"<No Label>", "Attic", "Barn", "Cellar"}), Children(Labels().Tree(), TVI_ROOT, 0));
    EXPECT_EQ((QStringList{"0005", "0006"}), Children(Labels().Tree(), Labels().NoLabelItem(), 1));
    // Only the image is requested. The connected logger shows ImageConnected and the unconnected
    // one ImageNotConnected.
    TVITEM record;
    record.mask = TVIF_IMAGE;
    record.hItem = SerialNos().ItemOfDevice(DeviceBySerial(L"0001"));
    ASSERT_TRUE(SerialNos().Tree().GetItem(record));
    EXPECT_EQ(CLoggerPaneView::ImageConnected, record.image);
    record.hItem = SerialNos().ItemOfDevice(DeviceBySerial(L"0003"));
    ASSERT_TRUE(SerialNos().Tree().GetItem(record));
    EXPECT_EQ(CLoggerPaneView::ImageNotConnected, record.image);

    // Sorted as a search leaves it: the arrow beside the first heading.
    SerialNos().Tree().SortChildren(TVI_ROOT, 0, true);
    // Each pane is raised before its screenshot, so the tabbed pane shown is the one captured.
    Raise(SerialNos());
    ExpectNoMissingTexts(Frame());
    Screenshot(Frame(), "app/serial-number-pane");
    EXPECT_TRUE(TextsFit(Frame()));
    Raise(Labels());
    ExpectNoMissingTexts(Frame());
    Screenshot(Frame(), "app/label-pane");
    EXPECT_TRUE(TextsFit(Frame()));
}

}
