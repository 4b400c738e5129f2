// Helpers shared by the source files of the exchange service.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CDetectedDevice;
class CExchangeTask;

namespace exchange_service {

// Action keys of the rights check and the user event log.
inline constexpr wchar_t kActionLabel[] = L"LABEL";
inline constexpr wchar_t kActionFactory[] = L"FACTORY";
inline constexpr wchar_t kActionLoggerConfig[] = L"LOGGER_CONFIG";
inline constexpr wchar_t kActionArchPeriod[] = L"ARCH_PERIOD";
inline constexpr wchar_t kActionCertification[] = L"ATTESTAT_INFO";
inline constexpr wchar_t kActionBattery[] = L"BATTERY";

inline constexpr int kLogInfo = 1;
inline constexpr int kLogWarning = 2;
inline constexpr int kLogError = 3;

// The rights check that explains a refusal to the user.
bool IsAllowed(const wchar_t* actionKey);
void LogUserEvent(const wchar_t* actionKey, const std::wstring& text);
void ShowError(const std::wstring& text);
void ShowInformation(const std::wstring& text);
// A line of the program log without a port prefix; nothing when there is no program log.
void LogToProgram(int level, const std::wstring& text);
// A task of the type on the device that its tool deletes.
std::unique_ptr<CExchangeTask> MakeTask(CDetectedDevice& device, std::uint8_t taskType);
// "Task '%1' is not performed." or "Execution of the task '%1' has failed: %2." for a task that did not
// succeed; empty for one that did.
std::wstring FailureText(const CExchangeTask& task);

}
