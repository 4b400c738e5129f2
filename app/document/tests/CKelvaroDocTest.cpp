// The document's lists, links, current pointers and the hints it sends, receivers that change it included.
#include "app/document/CKelvaroDoc.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every hint the document sends, with the object it carried, and what the document looked like then.
class HintRecorder
{
public:
    // One recorded hint: its number and the single object it carried, or null when it carried
    // none. The object is kept only as an address for comparison, so it stays usable after the
    // document deletes the object.
    struct Entry {
        std::uint32_t number;
        const void* object;
        // Whether the object was still in its list while the hint was delivered.
        bool objectListed;
    };

    // The recorder connects at construction, so hints sent before it exists, such as those of a
    // test's setup, are never recorded.
    explicit HintRecorder(CKelvaroDoc& document) : m_document(document)
    {
        // Using m_context as the connection's context ties the connection to the recorder: Qt
        // drops it when m_context is destroyed, so the lambda's this never outlives the recorder.
        // The connection also ends when the document is destroyed.
        QObject::connect(&document, &CKelvaroDoc::UpdateHint, &m_context, [this](const CUpdateHint& hint) {
            const void* object = nullptr;
            bool listed = false;
            // A hint sets at most one object, so the first non-null of device, label and connected
            // logger decides which list is searched. A hint without an object records null and
            // false.
            if (hint.Device() != nullptr) {
                object = hint.Device();
                listed = Listed(m_document.GetDevices(), hint.Device());
            } else if (hint.Label() != nullptr) {
                object = hint.Label();
                listed = Listed(m_document.GetLabels(), hint.Label());
            } else if (hint.Connected() != nullptr) {
                object = hint.Connected();
                listed = Listed(m_document.GetConnected(), hint.Connected());
            }
            // This check runs on every hint in every test, so any test that drives the document
            // also guards this rule.
            EXPECT_NE(10107u, hint.Number()) << "hint 10107 is never sent";
            m_entries.push_back({hint.Number(), object, listed});
            // The entry is pushed before onHint runs, so a hint the receiver causes from inside
            // onHint is recorded after the one that triggered it. In the nested removal test this
            // gives the order first, third, second.
            if (onHint)
                onHint(hint);
        });
    }

    // Only the numbers, in the order sent, so a test can compare a whole sequence with one check.
    std::vector<std::uint32_t> Numbers() const
    {
        std::vector<std::uint32_t> numbers;
        for (const Entry& entry : m_entries)
            numbers.push_back(entry.number);
        return numbers;
    }
    const std::vector<Entry>& Entries() const { return m_entries; }
    // Lets a test drop the hints of its own setup before the step under test.
    void Clear() { m_entries.clear(); }

    // Called after the hint is recorded: a receiver that acts on the document.
    std::function<void(const CUpdateHint&)> onHint;

private:
    // A linear search by address. It only compares pointers and never dereferences them, so it
    // works for an object that has left the list or never was in it.
    template <typename T>
    static bool Listed(const std::list<std::unique_ptr<T>>& list, const T* object)
    {
        for (const std::unique_ptr<T>& element : list) {
            if (element.get() == object)
                return true;
        }
        return false;
    }

    CKelvaroDoc& m_document;
    QObject m_context;
    std::vector<Entry> m_entries;
};

// Adds a device without a hint, with the given DEVICE ID and serial number. The other description
// fields are fixed and no test checks them.
CDevice* AddDevice(CKelvaroDoc& document, std::int32_t id, const std::wstring& serialNo)
{
    return document.AddDevice(std::make_unique<CDevice>(CDBDeviceDescr(id, 1, serialNo, 0, 1)), false);
}

// Adds a label without a hint. IDs need not be unique, which one test uses to check that lookups
// take the first match.
CLabel* AddLabel(CKelvaroDoc& document, std::int32_t id, const std::wstring& text)
{
    return document.AddLabel(std::make_unique<CLabel>(CDBLabelDescr(id, text)), false);
}

// A connected logger carrying only a serial number, added without a hint.
CDetectedDevice* AddConnected(CKelvaroDoc& document, const std::wstring& serialNo)
{
    auto connected = std::make_unique<CDetectedDevice>();
    connected->SetSerialNumber(serialNo);
    return document.AddConnected(std::move(connected), false);
}

// A report that counts the live reports.
class CountedReport : public CDocumentReport
{
public:
    // Counts up on construction and down on destruction through a reference to the test's counter,
    // so the counter shows how many reports are alive. The other overrides do nothing.
    explicit CountedReport(int& live) : m_live(live) { ++m_live; }
    ~CountedReport() override { --m_live; }

    bool IsSectionOn(Section) const override { return false; }
    void SetSectionOn(Section, bool) override {}
    void RemoveAllChannels() override {}
    void AddChannel(const CDeviceLogic&) override {}
    void AddArchRecord(const CDBArchRecord&) override {}

private:
    int& m_live;
};

// The two hints a device removal can send, named through CKelvaroDoc but taken from its base
// rather than from the constants it declares itself.
constexpr std::uint32_t kCurrentReset = CKelvaroDoc::kHintCurrentDataReset;
constexpr std::uint32_t kDeviceRemoved = CKelvaroDoc::kHintDeviceRemoved;

}

// Only the three additions with notify true are recorded: 10101, 10103 and 10109, in call order.
// The quiet label still counts in the list and in lookups, and a null pointer adds nothing and
// sends nothing.
TEST(CKelvaroDocTest, AdditionsAreOwnedAndAnnouncedOnlyWhenAsked)
{
    CKelvaroDoc document;
    HintRecorder hints(document);
    CLabel* quiet = AddLabel(document, 1, L"Склад");
    CLabel* label = document.AddLabel(std::make_unique<CLabel>(CDBLabelDescr(2, L"Store")), true);
    CDevice* device = document.AddDevice(std::make_unique<CDevice>(CDBDeviceDescr(5, 1, L"100", 0, 0)), true);
    auto connected = std::make_unique<CDetectedDevice>();
    CDetectedDevice* added = document.AddConnected(std::move(connected), true);
    EXPECT_EQ(nullptr, document.AddDevice(nullptr, true));
    EXPECT_EQ(nullptr, document.AddLabel(nullptr, true));
    EXPECT_EQ(nullptr, document.AddConnected(nullptr, true));

    ASSERT_EQ(3u, hints.Entries().size());
    EXPECT_EQ((std::vector<std::uint32_t>{10101, 10103, 10109}), hints.Numbers());
    EXPECT_EQ(label, hints.Entries()[0].object);
    EXPECT_EQ(device, hints.Entries()[1].object);
    EXPECT_EQ(added, hints.Entries()[2].object);
    EXPECT_TRUE(hints.Entries()[1].objectListed) << "announced once it is in the list";
    EXPECT_EQ(2u, document.GetLabels().size());
    EXPECT_EQ(quiet, document.FindLabel(1));
    EXPECT_EQ(device, document.FindDevice(5));
    EXPECT_EQ(nullptr, document.FindDevice(6));
}

// Duplicate IDs 1 and 7 check list order. The text cases check exact matching: a non-Latin word
// with its case changed, a trailing space and the empty text all find nothing.
TEST(CKelvaroDocTest, LookUpsTakeTheFirstInListOrderAndCompareLabelTextsExactly)
{
    CKelvaroDoc document;
    CLabel* store = AddLabel(document, 1, L"Склад");
    CLabel* quoted = AddLabel(document, 2, L"м'ясо");
    AddLabel(document, 1, L"Second with the same ID");
    CDevice* first = AddDevice(document, 7, L"A");
    AddDevice(document, 7, L"B");

    EXPECT_EQ(store, document.FindLabel(1));
    EXPECT_EQ(first, document.FindDevice(7));
    const struct {
        const wchar_t* text;
        CLabel* expected;
    } cases[] = {
        {L"Склад", store}, {L"склад", nullptr}, {L"СКЛАД", nullptr}, {L"Склад ", nullptr},
        {L"м'ясо", quoted}, {L"", nullptr},
    };
    for (const auto& c : cases) {
        // Tags each failure with the case's text. The text goes through QString into UTF-8 because
        // SCOPED_TRACE takes a narrow string.
        SCOPED_TRACE(std::string(QString::fromWCharArray(c.text).toStdString()));
        EXPECT_EQ(c.expected, document.FindLabelByText(c.text));
    }
}

// The link to a connected logger blocks the removal entirely: no hint is sent, and the current
// pointer and both ends of the link stay as they were.
TEST(CKelvaroDocTest, DeviceOfAConnectedLoggerIsNotRemoved)
{
    CKelvaroDoc document;
    CDevice* device = AddDevice(document, 1, L"100");
    CDetectedDevice* connected = AddConnected(document, L"100");
    document.LinkDetectedDevice(connected, device);
    ASSERT_TRUE(document.SetCurrentDevice(device));
    // Attached after setup, so only hints from the removal attempt are seen, and there must be
    // none.
    HintRecorder hints(document);

    document.RemoveDevice(device);

    EXPECT_TRUE(hints.Entries().empty());
    EXPECT_EQ(device, document.FindDevice(1));
    EXPECT_EQ(device, document.GetCurrentDevice());
    EXPECT_EQ(connected, device->GetDetectedDevice());
    EXPECT_EQ(device, connected->m_device);
}

// The device is both current and carried by a label, so one removal shows the order of events.
// First comes the current-device hint with no object. Then comes the removal hint, while the
// device is still listed and still carries its label. Only after that is the label's link cleared.
TEST(CKelvaroDocTest, RemovingTheCurrentDeviceResetsItBeforeTheRemovalHint)
{
    CKelvaroDoc document;
    CDevice* other = AddDevice(document, 1, L"100");
    CDevice* device = AddDevice(document, 2, L"200");
    CLabel* label = AddLabel(document, 1, L"Store");
    label->m_deviceLink = device;
    device->m_labelLink = label;
    ASSERT_TRUE(document.SetCurrentDevice(device));
    HintRecorder hints(document);
    CDevice* currentDuringRemoval = device;
    CLabel* labelLinkDuringRemoval = nullptr;
    // Reads the document from inside the removal hint, as a view would, to capture the state
    // receivers get.
    hints.onHint = [&](const CUpdateHint& hint) {
        if (hint.Number() == kDeviceRemoved) {
            currentDuringRemoval = document.GetCurrentDevice();
            labelLinkDuringRemoval = hint.Device()->m_labelLink;
        }
    };

    document.RemoveDevice(device);

    ASSERT_EQ((std::vector<std::uint32_t>{kCurrentReset, kDeviceRemoved}), hints.Numbers());
    EXPECT_EQ(nullptr, hints.Entries()[0].object);
    EXPECT_EQ(device, hints.Entries()[1].object);
    EXPECT_TRUE(hints.Entries()[1].objectListed) << "the device is deleted after its hint";
    EXPECT_EQ(nullptr, currentDuringRemoval);
    EXPECT_EQ(label, labelLinkDuringRemoval);
    EXPECT_EQ(nullptr, document.GetCurrentDevice());
    EXPECT_EQ(nullptr, label->m_deviceLink) << "the label no longer points to the deleted device";
    EXPECT_EQ(1u, document.GetDevices().size());

    // Three pointers that are not in the list follow: the removed device, a device the document
    // never owned, and null. None of them sends a hint or disturbs the remaining device.
    hints.Clear();
    document.RemoveDevice(device);
    CDevice stranger(CDBDeviceDescr(1, 1, L"100", 0, 0));
    document.RemoveDevice(&stranger);
    document.RemoveDevice(nullptr);
    EXPECT_TRUE(hints.Entries().empty()) << "removing what is not in the list does nothing";
    EXPECT_EQ(other, document.FindDevice(1));
}

// Four links and then two unlinks give four 10105 and two 10106 hints. Every call hints, including
// the repeated link and the second unlink when nothing is linked.
TEST(CKelvaroDocTest, LinkingSendsItsHintEvenWhenNothingChanges)
{
    CKelvaroDoc document;
    CDevice* device = AddDevice(document, 1, L"100");
    CDevice* other = AddDevice(document, 2, L"200");
    CDetectedDevice* first = AddConnected(document, L"100");
    CDetectedDevice* second = AddConnected(document, L"100");
    HintRecorder hints(document);

    document.LinkDetectedDevice(first, device);
    document.LinkDetectedDevice(first, device);
    EXPECT_EQ(first, device->GetDetectedDevice());
    EXPECT_EQ(device, first->m_device);

    // Moving the device to the second logger clears the first logger's end. Linking the second
    // logger to other then clears device's end, so each device and each logger ends up with one
    // link at most.
    document.LinkDetectedDevice(second, device);
    EXPECT_EQ(nullptr, first->m_device) << "the earlier logger lets go of the device";
    EXPECT_EQ(device, second->m_device);

    document.LinkDetectedDevice(second, other);
    EXPECT_EQ(nullptr, device->GetDetectedDevice()) << "the logger's former device lets go of it";
    EXPECT_EQ(other, second->m_device);

    document.UnlinkDetectedDevice(other);
    document.UnlinkDetectedDevice(other);
    EXPECT_EQ(nullptr, other->GetDetectedDevice());
    EXPECT_EQ(nullptr, second->m_device);

    EXPECT_EQ((std::vector<std::uint32_t>{10105, 10105, 10105, 10105, 10106, 10106}), hints.Numbers());
    EXPECT_EQ(other, hints.Entries().back().object);
}

// First the empty case, which sends only 10110 with no object. Then two loggers, one linked and
// one current: 10110 arrives with the current logger already null, then 10106 comes for the linked
// device only, since the unlinked logger has no device to release.
TEST(CKelvaroDocTest, RemoveAllConnectedUnlinksTheirDevicesAndNeverLeavesACurrentLoggerBehind)
{
    CKelvaroDoc document;
    HintRecorder hints(document);
    document.RemoveAllConnected();
    EXPECT_EQ((std::vector<std::uint32_t>{10110}), hints.Numbers()) << "an empty list sends only its clear hint";
    EXPECT_EQ(nullptr, hints.Entries()[0].object);

    CDevice* loose = AddDevice(document, 1, L"100");
    CDevice* linked = AddDevice(document, 2, L"200");
    CDetectedDevice* unlinked = AddConnected(document, L"100");
    CDetectedDevice* connected = AddConnected(document, L"200");
    document.LinkDetectedDevice(connected, linked);
    ASSERT_TRUE(document.SetCurrentConnected(unlinked));
    hints.Clear();
    CDetectedDevice* currentDuringClear = unlinked;
    hints.onHint = [&](const CUpdateHint& hint) {
        if (hint.Number() == CKelvaroDoc::kHintConnectedCleared) {
            currentDuringClear = document.GetCurrentConnected();
            // A receiver that makes the last logger current again must not leave it current once deleted.
            EXPECT_TRUE(document.SetCurrentConnected(connected));
        }
    };

    // The receiver made connected current during 10110, yet the logger is deleted and the current
    // pointer still ends null.
    document.RemoveAllConnected();

    EXPECT_EQ((std::vector<std::uint32_t>{10110, 10106}), hints.Numbers());
    EXPECT_EQ(linked, hints.Entries()[1].object);
    EXPECT_EQ(nullptr, currentDuringClear);
    EXPECT_EQ(nullptr, document.GetCurrentConnected());
    EXPECT_EQ(nullptr, linked->GetDetectedDevice());
    EXPECT_EQ(nullptr, loose->GetDetectedDevice());
    EXPECT_TRUE(document.GetConnected().empty());
    // Both devices stay, because clearing the connected loggers only unlinks devices and never
    // removes them.
    EXPECT_EQ(2u, document.GetDevices().size());
}

// The set calls accept listed objects and null. They refuse objects the document does not own,
// keeping the current one, and never send a hint.
TEST(CKelvaroDocTest, CurrentPointersOnlyTakeWhatTheDocumentHolds)
{
    CKelvaroDoc document;
    CDevice* device = AddDevice(document, 1, L"100");
    CDetectedDevice* connected = AddConnected(document, L"100");
    CDevice stranger(CDBDeviceDescr(1, 1, L"100", 0, 0));
    CDetectedDevice strangerLogger;
    HintRecorder hints(document);

    EXPECT_TRUE(document.SetCurrentDevice(device));
    EXPECT_FALSE(document.SetCurrentDevice(&stranger));
    EXPECT_EQ(device, document.GetCurrentDevice());
    EXPECT_TRUE(document.SetCurrentConnected(connected));
    EXPECT_FALSE(document.SetCurrentConnected(&strangerLogger));
    EXPECT_EQ(connected, document.GetCurrentConnected());
    EXPECT_TRUE(document.SetCurrentDevice(nullptr));
    EXPECT_TRUE(document.SetCurrentConnected(nullptr));
    EXPECT_TRUE(hints.Entries().empty()) << "hint 10111 is the caller's";
}

// Three devices, each linked to a logger and a label, with the middle one current. The removal
// sends one current-device hint, then three removal hints in list order. Afterwards no logger or
// label points to a removed device.
TEST(CKelvaroDocTest, RemoveAllDevicesClearsEveryLinkToThem)
{
    CKelvaroDoc document;
    std::vector<CDevice*> devices;
    std::vector<CLabel*> labels;
    std::vector<CDetectedDevice*> connected;
    for (int i = 0; i < 3; ++i) {
        const std::wstring serialNo = std::to_wstring(100 + i);
        devices.push_back(AddDevice(document, i + 1, serialNo));
        labels.push_back(AddLabel(document, i + 1, L"L" + serialNo));
        connected.push_back(AddConnected(document, serialNo));
        document.LinkDetectedDevice(connected[i], devices[i]);
        devices[i]->m_labelLink = labels[i];
        labels[i]->m_deviceLink = devices[i];
    }
    ASSERT_TRUE(document.SetCurrentDevice(devices[1]));
    HintRecorder hints(document);

    document.RemoveAllDevices();

    ASSERT_EQ((std::vector<std::uint32_t>{kCurrentReset, kDeviceRemoved, kDeviceRemoved, kDeviceRemoved}),
              hints.Numbers());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(devices[i], hints.Entries()[i + 1].object) << "list order";
        EXPECT_TRUE(hints.Entries()[i + 1].objectListed);
        EXPECT_EQ(nullptr, connected[i]->m_device);
        EXPECT_EQ(nullptr, labels[i]->m_deviceLink);
    }
    EXPECT_TRUE(document.GetDevices().empty());
    EXPECT_EQ(nullptr, document.GetCurrentDevice());
    // The connected loggers and labels stay, and deleting them touches no deleted device.
    EXPECT_EQ(3u, document.GetConnected().size());
    // No logger is linked any more, so clearing the loggers sends only 10110 with no 10106.
    // Removing the labels sends only their three 10102 hints.
    hints.Clear();
    document.RemoveAllConnected();
    document.RemoveAllLabels();
    EXPECT_EQ((std::vector<std::uint32_t>{10110, 10102, 10102, 10102}), hints.Numbers());
}

// Two devices carry the removed label and a third carries another one. The removal sends one
// 10102, and receivers still see the link during it. Then both links are cleared, while the third
// device keeps its label until RemoveAllLabels.
TEST(CKelvaroDocTest, RemovedLabelIsNoLongerTheLabelOfAnyDevice)
{
    CKelvaroDoc document;
    CLabel* label = AddLabel(document, 1, L"Store");
    CLabel* kept = AddLabel(document, 2, L"Lab");
    CDevice* first = AddDevice(document, 1, L"100");
    CDevice* second = AddDevice(document, 2, L"200");
    CDevice* third = AddDevice(document, 3, L"300");
    first->m_labelLink = label;
    second->m_labelLink = label;
    third->m_labelLink = kept;
    HintRecorder hints(document);
    CLabel* linkDuringHint = nullptr;
    hints.onHint = [&](const CUpdateHint&) { linkDuringHint = first->m_labelLink; };

    document.RemoveLabel(label);
    // The repeated removal sends no second hint.
    document.RemoveLabel(label);

    EXPECT_EQ((std::vector<std::uint32_t>{10102}), hints.Numbers());
    EXPECT_EQ(label, hints.Entries()[0].object);
    EXPECT_TRUE(hints.Entries()[0].objectListed);
    EXPECT_EQ(label, linkDuringHint) << "receivers still see which devices carried it";
    EXPECT_EQ(nullptr, first->m_labelLink);
    EXPECT_EQ(nullptr, second->m_labelLink);
    EXPECT_EQ(kept, third->m_labelLink);
    EXPECT_EQ(nullptr, document.FindLabel(1));

    document.RemoveAllLabels();
    EXPECT_EQ(nullptr, third->m_labelLink);
    EXPECT_TRUE(document.GetLabels().empty());
}

// A receiver that looks up and removes another device while a device's removal is announced, by the single and
// the whole removal.
TEST(CKelvaroDocTest, ReceiverChangingTheDevicesDuringARemovalHintLeavesConsistentLists)
{
    // Runs the same scenario through RemoveDevice and through RemoveAllDevices. In both, first is
    // announced, and from inside that hint third is announced while first is still listed. The
    // repeated removal of first is skipped because first is already being removed. The nested
    // RemoveAllDevices then announces second, giving the order first, third, second.
    for (const bool removeAll : {false, true}) {
        SCOPED_TRACE(removeAll ? "RemoveAllDevices" : "RemoveDevice");
        CKelvaroDoc document;
        CDevice* first = AddDevice(document, 1, L"100");
        CDevice* second = AddDevice(document, 2, L"200");
        CDevice* third = AddDevice(document, 3, L"300");
        CLabel* label = AddLabel(document, 1, L"Store");
        third->m_labelLink = label;
        label->m_deviceLink = third;
        HintRecorder hints(document);
        std::vector<const void*> removedFirst;
        hints.onHint = [&](const CUpdateHint& hint) {
            // The receiver acts only on first's own hint, so the nested hints for third and second
            // start no further removals.
            if (hint.Number() != kDeviceRemoved || hint.Device() != first)
                return;
            EXPECT_EQ(first, document.FindDevice(1));
            CDevice* found = document.FindDevice(3);
            ASSERT_EQ(third, found);
            document.RemoveDevice(found);
            // The device being announced is neither removed twice nor made current.
            document.RemoveDevice(first);
            EXPECT_FALSE(document.SetCurrentDevice(first));
            document.RemoveAllDevices();
        };

        if (removeAll)
            document.RemoveAllDevices();
        else
            document.RemoveDevice(first);

        // Each device is announced exactly once, while it is still listed.
        std::vector<const void*> announced;
        for (const HintRecorder::Entry& entry : hints.Entries()) {
            EXPECT_EQ(kDeviceRemoved, entry.number);
            EXPECT_TRUE(entry.objectListed);
            announced.push_back(entry.object);
        }
        EXPECT_EQ((std::vector<const void*>{first, third, second}), announced);
        EXPECT_TRUE(document.GetDevices().empty());
        EXPECT_EQ(nullptr, document.GetCurrentDevice());
        // The label's link to third is cleared even though third was removed from inside another
        // device's hint.
        EXPECT_EQ(nullptr, label->m_deviceLink);
    }
}

// The maker is global, so the test uninstalls it with an empty function at the end. Live reports
// go 1 after the first OnNewDocument, still 1 after the second, 0 after DeleteContents, and 0
// again once the document is destroyed along with the report from its last OnNewDocument.
TEST(CKelvaroDocTest, NewDocumentStartsEmptyWithTheInstalledMakersReport)
{
    int liveReports = 0;
    CDocumentReport::InstallMaker([&liveReports] { return std::make_unique<CountedReport>(liveReports); });
    {
        CKelvaroDoc document;
        ASSERT_TRUE(document.OnNewDocument());
        EXPECT_NE(nullptr, document.GetReport());
        CDevice* device = AddDevice(document, 1, L"100");
        AddLabel(document, 1, L"Store");
        CDetectedDevice* connected = AddConnected(document, L"100");
        document.LinkDetectedDevice(connected, device);
        ASSERT_TRUE(document.SetCurrentDevice(device));
        ASSERT_TRUE(document.SetCurrentConnected(connected));
        HintRecorder hints(document);

        // The device is linked to a logger, yet emptying the document removes it, because clearing
        // devices ignores links. The hints follow devices, labels, then loggers: current reset,
        // device removed, 10102, 10110.
        ASSERT_TRUE(document.OnNewDocument());

        EXPECT_EQ((std::vector<std::uint32_t>{kCurrentReset, kDeviceRemoved, 10102, 10110}), hints.Numbers());
        EXPECT_TRUE(document.GetDevices().empty());
        EXPECT_TRUE(document.GetLabels().empty());
        EXPECT_TRUE(document.GetConnected().empty());
        EXPECT_EQ(nullptr, document.GetCurrentDevice());
        EXPECT_EQ(nullptr, document.GetCurrentConnected());
        EXPECT_EQ(1, liveReports) << "the old report is deleted, a new one made";

        document.DeleteContents();
        EXPECT_EQ(nullptr, document.GetReport());
        EXPECT_EQ(0, liveReports);
        document.OnNewDocument();
    }
    EXPECT_EQ(0, liveReports);
    CDocumentReport::InstallMaker({});

    CKelvaroDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    EXPECT_EQ(nullptr, document.GetReport()) << "no report without a maker";
}

// The logger lives outside the document but is linked to a device inside it. Destroying the
// document sends nothing to the recorder and still clears the logger's end of the link.
TEST(CKelvaroDocTest, DestroyedDocumentSendsNoHintsAndLeavesNoLinks)
{
    CDetectedDevice outside;
    auto document = std::make_unique<CKelvaroDoc>();
    CDevice* device = AddDevice(*document, 1, L"100");
    document->LinkDetectedDevice(&outside, device);
    AddLabel(*document, 1, L"Store")->m_deviceLink = device;
    HintRecorder hints(*document);

    document.reset();

    EXPECT_TRUE(hints.Entries().empty());
    EXPECT_EQ(nullptr, outside.m_device);
}
