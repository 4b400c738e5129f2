// One map file of the device-map library or cache, with the device name and version its head declares.
#pragma once

#include <iosfwd>
#include <string>

// Reads only the head of the file, so the whole map is parsed only when it is wanted. Owned by the
// CvDevMapper that scanned the folder, used under its lock.
class CDevMapIniFile
{
public:
    explicit CDevMapIniFile(const std::wstring& path);
    virtual ~CDevMapIniFile() = default;

    // Reads name and version from the head: the "[=DeviceID=]" section of a ".dm2" file, the
    // "[name/version]" header of a ".ini" file. False, with the reason in GetError, when the file cannot
    // be opened, has another extension, or its head does not name both.
    bool ReadDeviceId();

    const std::wstring& GetPath() const { return m_path; }
    // Empty until ReadDeviceId has succeeded.
    const std::string& GetName() const { return m_name; }
    const std::string& GetVersion() const { return m_version; }
    const std::wstring& GetError() const { return m_error; }

private:
    bool ReadDm2Head(std::istream& in);
    bool ReadIniHead(std::istream& in);
    bool Fail(const std::wstring& error);

    std::wstring m_path;
    std::string m_name;
    std::string m_version;
    std::wstring m_error;
};
