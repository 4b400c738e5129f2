// The QBus master's check and decoding of raw archive records into archive values.
#include "comm/CoQBus.h"

#include "comm/CDevArchRecordList.h"
#include "comm/CDevMap.h"
#include "comm/CoQBus_p.h"
#include "comm/VariableTypeSize.h"
#include "foundation/HexConversion.h"

#include <utility>
#include <vector>

using namespace qbus_internal;

namespace {

// Archive periods count half-seconds, while Timestamp counts ten-thousandths of a second. A period
// of 120 (one minute) moves the time by 120 × 5000 = 600000.
constexpr std::int64_t kTenThousandthsPerHalfSecond = 5000;

// Formats the time zero-padded as day.month.year hour:minute:second, for the trace line of each
// record.
std::wstring DateTimeText(const FBC::Timestamp& time)
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    time.GetTime(&hour, &minute, &second);
    return Format(L"%02d.%02d.%04d %02d:%02d:%02d", time.Day(), time.Month(), time.Year(), hour, minute, second);
}

}

// Adds to the debug line that the caller opened with BeginLine. For a matched form it writes the
// checksum that matched; when neither form matched, it writes both computed checksums beside the
// stored head and tail words.
void CoQBus::TraceArchCheck(const CArchRecordCodec::CheckResult& check)
{
    switch (check.form) {
    case CArchRecordCodec::Form::Time:
        Continue(kDebug, Format(L"OK. CHS(time): %04X.", check.timeChecksum));
        break;
    case CArchRecordCodec::Form::TimeAndData:
        Continue(kDebug, Format(L"OK. CHS(time+data): %04X.", check.dataChecksum));
        break;
    case CArchRecordCodec::Form::None:
        Continue(kDebug, Format(L"ERROR. CHS(time): %04X != %04X.", check.timeChecksum, check.storedHead));
        Continue(kDebug, Format(L"CHS(time+data): %04X != %04X.", check.dataChecksum, check.storedTail));
        break;
    }
}

void CoQBus::PushArchValues(const CQBusDeviceEntry& device, const CArchRecordCodec& codec,
                            std::span<const std::uint8_t> record, CArchRecordCodec::Form form,
                            const FBC::Timestamp& time, CDevArchRecordList& list)
{
    std::vector<std::uint32_t> unsupportedSizes;
    // The codec reports each field size it cannot decode in unsupportedSizes, and each one is
    // logged as an error. The values it did decode are still pushed.
    const std::vector<CArchRecordCodec::FieldValue> values = codec.Decode(record, form, unsupportedSizes);
    for (const std::uint32_t size : unsupportedSizes) {
        LogBoth(kError, Format(L"Unsupported fiels size - %u - was found while reading archive from the device [%ls/%ls]",
                               size, Wide(device.name).c_str(), Wide(device.version).c_str()));
    }
    // Protocol 4 and later identify a field by its index, earlier versions by its memory address.
    // m_address carries whichever of the two applies, so later readers of the record must know the
    // version.
    const bool byIndex = device.protocolVersion >= 4;
    std::vector<CoDevArchRecord> recordValues;
    recordValues.reserve(values.size());
    for (const CArchRecordCodec::FieldValue& value : values) {
        const CArchFieldDescr& field = *value.field;
        CoDevArchRecord archValue;
        archValue.m_value = value.value;
        archValue.m_timestamp = time;
        archValue.m_address = byIndex ? field.m_index : field.m_address;
        // In index mode the channel comes from the descriptor itself, and it is set only when the
        // map knows a name for that index.
        if (m_currentDevMap != nullptr && byIndex) {
            archValue.m_name = m_currentDevMap->GetNameByIndex(field.m_index);
            if (!archValue.m_name.empty())
                archValue.m_channel = field.m_channel;
        } else if (m_currentDevMap != nullptr) {
            // In address mode the name is that of the variable that covers the field's address.
            archValue.m_name = m_currentDevMap->GetNameByAddress(field.m_address, field.m_elementType);
            const std::uint32_t elementSize = GetVariableTypeSize(field.m_elementType);
            // The channel is the field's element offset within that variable. Address 0x10C in a
            // variable starting at 0x100 with 4-byte elements gives offset 12 and channel 3. The
            // zero-size test keeps the division from failing for an unknown element type.
            if (!archValue.m_name.empty() && elementSize != 0) {
                const std::uint32_t offset = field.m_address - m_currentDevMap->GetAddressByName(archValue.m_name);
                archValue.m_channel = static_cast<std::uint8_t>(offset / elementSize);
            }
        }
        recordValues.push_back(std::move(archValue));
    }
    // The record's values go in together: the save worker stores a record whole or not at all.
    list.PushWholeRecord(std::move(recordValues));
}

// Splits the bytes into whole records and checks each one against the time it should carry. It
// pushes the good records and returns how many were processed, so the caller can move the record
// number and time on by that much.
std::uint32_t CoQBus::CheckArchRecordsV3(std::uint8_t address, std::span<const std::uint8_t> records,
                                         std::uint32_t firstRecordNumber, const FBC::Timestamp& firstTime,
                                         CDevArchRecordList& list)
{
    const std::uint32_t recordSize = m_archDescr.m_recordSize;
    // A record size of zero would make the division below fail, so nothing is processed.
    if (!IsValidAddress(address) || recordSize == 0)
        return 0;
    const CQBusDeviceEntry& device = GetDevice(address);
    const CArchRecordCodec codec(m_archDescr, device.protocolVersion, device.bigEndian);
    // Trailing bytes that do not fill a record are ignored: 250 bytes at a record size of 100 give
    // 2 records.
    const std::size_t count = records.size() / recordSize;
    FBC::Timestamp time = firstTime;
    std::uint32_t processed = 0;
    std::uint32_t validated = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::span<const std::uint8_t> record = records.subspan(i * recordSize, recordSize);
        // The expected time takes part in the check, so a record from another slot of the ring
        // fails even when its bytes are intact.
        const CArchRecordCodec::CheckResult check = codec.CheckEitherForm(record, time);
        BeginLine(kDebug);
        Continue(kDebug, Format(L"  * recNo: %u [%ls].", firstRecordNumber + static_cast<std::uint32_t>(i),
                                DateTimeText(time).c_str()));
        TraceArchCheck(check);
        Continue(kDebug, L"RecData: " + BytesToHexString(record, 0, record.size()));
        EndLine(kDebug);
        // A bad record after a good one means the rest of the request cannot be trusted.
        if (!check.IsGood() && validated > 0)
            break;
        if (check.IsGood()) {
            PushArchValues(device, codec, record, check.form, time, list);
            ++validated;
            ++m_archRun.delivered;
            // Skipped records count as corrupt only when they lie between two delivered records of
            // the run. For bad, good, bad, bad, good, delivered becomes 2 and corrupt 2; the
            // leading bad one is not counted. Skips after the last good record stay pending.
            if (m_archRun.deliveredAny)
                m_archRun.corrupt += m_archRun.skippedSinceDelivered;
            m_archRun.deliveredAny = true;
            m_archRun.skippedSinceDelivered = 0;
        } else {
            ++m_archRun.skippedSinceDelivered;
        }
        // Bad records before the first good one are counted as processed too, so the next request
        // does not ask for them again.
        ++processed;
        // The time advances for every record, bad ones included, so each record is checked at its
        // own grid slot.
        time.Add(std::int64_t{m_archDescr.m_period} * kTenThousandthsPerHalfSecond);
    }
    Log(kDebug, Format(L" * records were processed %u, records were validated %u", processed, validated));
    return processed;
}

// A record of protocol 4 or later is checked against the checksum layout that the structure
// declared. Its values are pushed only when the check passes, and the result tells the caller
// whether it did.
bool CoQBus::CheckArchRecordV4(std::uint8_t address, std::span<const std::uint8_t> record,
                               const FBC::Timestamp& time, CDevArchRecordList& list)
{
    if (!IsValidAddress(address))
        return false;
    const CQBusDeviceEntry& device = GetDevice(address);
    const CArchRecordCodec codec(m_archDescr, device.protocolVersion, device.bigEndian);
    const CArchRecordCodec::CheckResult check = codec.CheckLayoutForm(record, time);
    BeginLine(kDebug);
    Continue(kDebug, Format(L"  * record [%ls].", DateTimeText(time).c_str()));
    TraceArchCheck(check);
    Continue(kDebug, L"data: " + BytesToHexString(record, 0, record.size()));
    EndLine(kDebug);
    if (check.IsGood())
        PushArchValues(device, codec, record, check.form, time, list);
    return check.IsGood();
}
